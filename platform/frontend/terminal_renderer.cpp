#include "platform/frontend/terminal_renderer.h"

#include <algorithm>
#include <array>

namespace pc {

namespace {

constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
constexpr std::string_view RESET_AND_CLEAR = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view RESET_STYLE = "\x1b[0m";
constexpr std::string_view CLEAR_TO_END_OF_LINE = "\x1b[K";

int rows_in_view(TerminalSize size) { return std::min(TerminalImage::ROWS, size.rows); }
int columns_in_view(const TerminalImage& image, TerminalSize size) { return std::min(image.columns, size.columns); }

// Writes cells of one image row, changing the colours only where the attribute changes.
class RowPainter {
 public:
  RowPainter(const TerminalImage& image, TerminalWriter& out) : image_(image), out_(out) {}
  void paint(int row, int col) {
    const Cell cell = image_.at(row, col);
    const TerminalStyle style = terminal_style(cell.attr, image_.type);
    if (!styled_ || style_ != style) {
      out_.put_style(style);
      style_ = style;
      styled_ = true;
    }
    out_.put_char(cell.ch);
  }

 private:
  const TerminalImage& image_;
  TerminalWriter& out_;
  bool styled_ = false;  // no style sent yet: the terminal's is unknown
  TerminalStyle style_;
};

}  // namespace

int TerminalRenderer::first_row_in_view(const TerminalImage& image, TerminalSize size) {
  const int rows = rows_in_view(size);
  if (rows >= TerminalImage::ROWS) return 0;
  return std::clamp(static_cast<int>(image.cursor.row) - rows + 1, 0, TerminalImage::ROWS - rows);
}

void TerminalRenderer::draw_frame(const TerminalImage& image, TerminalSize size, TerminalWriter& out) {
  const int first_row = first_row_in_view(image, size);
  const int rows = rows_in_view(size);
  const int columns = columns_in_view(image, size);
  const bool everything = !valid_ || size != shadow_size_ || first_row != shadow_first_row_ ||
                          image.columns != shadow_.columns || image.type != shadow_.type;

  bool cursor_hidden = false;
  auto hide_cursor = [&] {
    if (!cursor_hidden) out.put(HIDE_CURSOR);
    cursor_hidden = true;
  };
  if (everything) {
    hide_cursor();
    out.put(RESET_AND_CLEAR);
  }

  // The cursor's row first, then the others from the top.
  std::array<int, TerminalImage::ROWS> order{};
  int count = 0;
  const int cursor_row = image.cursor.row;
  if (cursor_row >= first_row && cursor_row < first_row + rows) order[count++] = cursor_row;
  for (int row = first_row; row < first_row + rows; ++row) {
    if (row != cursor_row) order[count++] = row;
  }

  RowPainter painter(image, out);
  for (int i = 0; i < count; ++i) {
    const int row = order[i];
    int col = 0;
    while (col < columns) {
      const auto changed = [&](int c) { return everything || image.at(row, c) != shadow_.at(row, c); };
      if (!changed(col)) {
        ++col;
        continue;
      }
      hide_cursor();
      out.move_to(row - first_row, col);
      while (col < columns && changed(col)) painter.paint(row, col++);
    }
  }

  const bool cursor_moved = !valid_ || image.cursor.row != shadow_.cursor.row ||
                            image.cursor.col != shadow_.cursor.col || image.cursor_visible != shadow_.cursor_visible;
  const bool cursor_in_view = image.cursor_visible && cursor_row >= first_row && cursor_row < first_row + rows &&
                              image.cursor.col < columns;
  if (cursor_hidden || cursor_moved) {
    if (cursor_in_view) {
      out.move_to(cursor_row - first_row, image.cursor.col);
      out.put(SHOW_CURSOR);
    } else {
      out.put(HIDE_CURSOR);
    }
  }

  shadow_ = image;
  shadow_size_ = size;
  shadow_first_row_ = first_row;
  valid_ = true;
}

void draw_final_screen(const TerminalImage& image, TerminalSize size, TerminalWriter& out) {
  const int columns = columns_in_view(image, size);
  out.put(HIDE_CURSOR);
  out.move_to(0, 0);
  for (int row = 0; row < TerminalImage::ROWS; ++row) {
    RowPainter painter(image, out);
    for (int col = 0; col < columns; ++col) painter.paint(row, col);
    out.put(RESET_STYLE);
    // Erasing at the last column would erase the character just drawn there.
    if (columns < size.columns) out.put(CLEAR_TO_END_OF_LINE);
    out.put("\r\n");
  }
  out.put(SHOW_CURSOR);
}

}  // namespace pc
