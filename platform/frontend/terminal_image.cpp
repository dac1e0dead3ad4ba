#include "platform/frontend/terminal_image.h"

#include <string_view>

namespace pc {

namespace {

constexpr uint8_t NORMAL_ATTR = 0x07;
constexpr uint8_t NOTE_ATTR = 0x70;  // reverse video, so the note does not pass for program output

// The cursor start line's bit 5 turns the cursor off (the BIOS call with CX = 2000h).
constexpr uint16_t CURSOR_OFF_BIT = 0x2000;

void put_text(TerminalImage& image, int& col, std::string_view text) {
  for (char c : text) image.at(0, col++) = Cell{static_cast<uint8_t>(c), NOTE_ATTR};
}

void capture_graphics_note(uint8_t mode, TerminalImage& image) {
  constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
  image.columns = TerminalImage::MAX_COLUMNS;
  image.cells.fill(Cell{' ', NORMAL_ATTR});
  int col = 0;
  put_text(image, col, " Graphics mode ");
  put_text(image, col, HEX_DIGITS.substr(mode >> 4, 1));
  put_text(image, col, HEX_DIGITS.substr(mode & 0x0F, 1));
  put_text(image, col, "h is not shown on a terminal ");
  image.cursor = CursorPos{};
  image.cursor_visible = false;
}

}  // namespace

void capture_image(const VideoAdapter& adapter, TerminalImage& image) {
  image.type = adapter.type();
  if (!adapter.is_text_mode()) {
    capture_graphics_note(adapter.mode(), image);
    return;
  }
  image.columns = adapter.columns() == 40 ? 40 : TerminalImage::MAX_COLUMNS;
  const uint8_t page = adapter.active_page();
  for (int row = 0; row < TerminalImage::ROWS; ++row) {
    for (int col = 0; col < TerminalImage::MAX_COLUMNS; ++col) {
      image.at(row, col) = col < image.columns ? adapter.cell(page, row, col) : Cell{' ', NORMAL_ATTR};
    }
  }
  image.cursor = adapter.cursor(page);
  image.cursor_visible = (adapter.cursor_type() & CURSOR_OFF_BIT) == 0;
}

}  // namespace pc
