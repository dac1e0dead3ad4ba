// A small model of a VT/xterm screen, enough to read back what a frontend draws: printable
// UTF-8 with automatic wrap, CR, LF (scrolling the top line into a history), BS, tab, cursor
// position (CUP, CUU/CUD/CUF/CUB, CHA, VPA), erase in display and line (ED, EL), SGR colours and
// attributes, and cursor visibility. Other sequences are read and ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test {

struct VtStyle {
  int foreground = 39;  // the SGR code that set it: 30-37, 90-97, or 39 the default
  int background = 49;  // 40-47, 100-107, or 49 the default
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const VtStyle&, const VtStyle&) = default;
};

struct VtCell {
  char32_t ch = U' ';
  VtStyle style;
};

class VtScreen {
 public:
  VtScreen(int rows, int columns);

  void feed(std::string_view bytes);
  // A terminal resized: the contents stay at the top left, clipped.
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const VtCell& cell(int row, int col) const { return cells_[row * columns_ + col]; }
  // A row as UTF-8 text, without the blanks at its end.
  std::string row(int r) const;
  // The lines that scrolled off the top, oldest first, as row() gives them.
  const std::vector<std::string>& history() const { return history_; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  // The style the next character would be drawn in.
  const VtStyle& current_style() const { return style_; }

 private:
  enum class State { ground, escape, escape_intermediate, control_sequence };

  void feed_byte(unsigned char byte);
  void print(char32_t ch);
  void control(unsigned char byte);
  void line_feed();
  void execute_control_sequence(char final_byte);
  void select_graphic_rendition(const std::vector<int>& params);
  void erase(int from_row, int from_col, int to_row, int to_col);  // inclusive, in reading order
  std::string row_text(const VtCell* cells) const;

  int rows_;
  int columns_;
  std::vector<VtCell> cells_;
  std::vector<std::string> history_;
  int row_ = 0;
  int col_ = 0;
  bool wrap_pending_ = false;  // a character went into the last column: the next one wraps
  bool cursor_visible_ = true;
  VtStyle style_;

  State state_ = State::ground;
  std::string sequence_;  // parameters and intermediates of the control sequence being read
  char32_t utf8_char_ = 0;
  int utf8_left_ = 0;
};

}  // namespace test
