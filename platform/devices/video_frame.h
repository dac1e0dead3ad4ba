// One picture of the display, as the adapter sends it to the monitor: what a frontend shows.
//
// A frontend never reads video memory. The adapter decodes its memory and registers into a
// frame (text cells with their colours, the cursor, the border and, in the graphics modes, every
// pixel), and a frontend shows the frame: a terminal as characters and ANSI colours, a window
// as pixels in the RGB of each colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/devices/frame_pixels.h"

namespace pc {

enum class AdapterType { colour, monochrome };

struct CursorPos {
  uint8_t row = 0;
  uint8_t col = 0;
  friend bool operator==(CursorPos, CursorPos) = default;
};

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

// A text cell: a CP437 character in two of the adapter's sixteen colours (numbers into the
// frame's palette, in the attribute's order: 0 black, 1 blue, ... 15 white).
struct FrameCell {
  uint8_t ch = ' ';
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool blink = false;
  bool underline = false;  // the monochrome adapter's attribute 01h
  friend bool operator==(FrameCell, FrameCell) = default;
};

struct Frame {
  static constexpr int ROWS = 25;
  static constexpr int MAX_COLUMNS = 80;
  static constexpr int WIDTH = 640;  // pixels of every graphics mode, 320-pixel modes doubled
  static constexpr int HEIGHT = 200;

  AdapterType adapter = AdapterType::colour;
  uint8_t mode = 3;
  bool text = true;
  bool colour_burst = true;   // off: a composite monitor shows grey levels (the palette holds them)
  int columns = MAX_COLUMNS;  // text: 40 or 80
  std::array<FrameCell, ROWS * MAX_COLUMNS> cells{};
  CursorPos cursor;            // where the BIOS keeps the active page's cursor, in every mode
  bool cursor_visible = true;  // text modes only
  uint8_t border = 0;          // colour number of the overscan area
  // The RGB each colour number shows as on this display.
  std::array<Rgb, 16> palette{};
  // Graphics modes: the colour number of each pixel, row by row.
  FramePixels pixels;

  FrameCell at(int row, int col) const { return cells[row * MAX_COLUMNS + col]; }
  FrameCell& at(int row, int col) { return cells[row * MAX_COLUMNS + col]; }
  Rgb rgb(uint8_t colour) const { return palette[colour & 0x0F]; }
  friend bool operator==(const Frame&, const Frame&) = default;
};
static_assert(FramePixels::COUNT == Frame::WIDTH * Frame::HEIGHT);

// What the adapter's registers and the BIOS data area say about the picture, for decode_frame.
struct VideoState {
  AdapterType adapter = AdapterType::colour;
  uint8_t mode = 3;
  uint16_t columns = 80;    // 40:4A, as a program may have left it
  uint16_t page_size = 0;   // 40:4C
  uint8_t active_page = 0;  // 40:62
  CursorPos cursor;         // the active page's, 40:50
  uint16_t cursor_type = 0x0607;
  uint8_t mode_control = 0x29;   // the mode select register (40:65)
  uint8_t colour_select = 0x30;  // the colour select register (40:66)
};

// Decodes `vram` (the adapter's 32K window) as the display shows it in `state`.
void decode_frame(const VideoState& state, std::span<const uint8_t> vram, Frame& frame);

}  // namespace pc
