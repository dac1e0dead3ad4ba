// A terminal screen that reads back what a program draws, through libvterm: an independent
// VT/xterm emulator, so that the frontend's output is checked by a terminal it was not written
// beside. UTF-8, the lines that scroll off the top kept as a history, SGR colours and attributes
// as the codes that set them, and cursor visibility.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace test {

struct VtStyle {
  int foreground = 39;  // the SGR code that sets it: 30-37, 90-97, or 39 the default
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
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  // The terminal window changes size.
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  VtCell cell(int row, int col) const;
  // A row as UTF-8 text, without the blanks at its end.
  std::string row(int r) const;
  // The lines that scrolled off the top, oldest first, as row() gives them.
  const std::vector<std::string>& history() const { return history_; }
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }
  // The style the next character would be drawn in.
  VtStyle current_style() const;

 private:
  static int on_push_line(int columns, const void* cells, void* user);
  static int on_terminal_property(int property, const void* value, void* user);

  int rows_;
  int columns_;
  VTerm* vterm_;
  VTermScreen* screen_;
  VTermState* state_;
  std::vector<std::string> history_;
  bool cursor_visible_ = true;
};

}  // namespace test
