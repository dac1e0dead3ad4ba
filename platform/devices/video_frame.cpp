#include "platform/devices/video_frame.h"

namespace pc {

namespace {

constexpr uint8_t BLINK_BIT = 0x80;
constexpr uint8_t INTENSITY_BIT = 0x08;
constexpr uint8_t MODE_BLINK_ENABLE = 0x20;  // mode select register: attribute bit 7 blinks
constexpr uint8_t MODE_BURST_OFF = 0x04;     // mode select register: no colour burst
constexpr uint8_t SELECT_COLOUR = 0x0F;      // colour select: border/background, or mode 6's ink
constexpr uint8_t SELECT_INTENSE = 0x10;     // colour select: bright graphics colours 1-3
constexpr uint8_t SELECT_PALETTE_1 = 0x20;   // colour select: cyan, magenta, white
constexpr uint16_t CURSOR_OFF_BIT = 0x2000;  // cursor start line bit 5 (INT 10h 01h, CX = 2000h)
constexpr uint16_t ODD_ROWS_OFFSET = 0x2000;
constexpr int GRAPHICS_ROW_BYTES = 80;

// The colours of the RGBI monitor, one row per colour number.
constexpr std::array<Rgb, 16> RGBI_PALETTE = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown: the monitor halves dark yellow's green
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

// Without colour burst a composite monitor shows each colour's luminance.
constexpr std::array<Rgb, 16> grey_palette() {
  std::array<Rgb, 16> greys{};
  for (size_t i = 0; i < greys.size(); ++i) {
    const Rgb c = RGBI_PALETTE[i];
    const auto y = static_cast<uint8_t>((299 * c.red + 587 * c.green + 114 * c.blue) / 1000);
    greys[i] = {y, y, y};
  }
  return greys;
}
constexpr std::array<Rgb, 16> GREY_PALETTE = grey_palette();

uint8_t read8(std::span<const uint8_t> vram, uint32_t offset) { return offset < vram.size() ? vram[offset] : 0; }

FrameCell colour_cell(uint8_t ch, uint8_t attr, bool blink_enabled) {
  if (blink_enabled) {
    return {ch, static_cast<uint8_t>(attr & 0x0F), static_cast<uint8_t>((attr >> 4) & 0x07), (attr & BLINK_BIT) != 0};
  }
  return {ch, static_cast<uint8_t>(attr & 0x0F), static_cast<uint8_t>(attr >> 4)};
}

// The monochrome adapter knows normal, bright, underlined (foreground 1), reverse (70h) and
// invisible (00h), each with blink.
FrameCell monochrome_cell(uint8_t ch, uint8_t attr) {
  const bool blink = (attr & BLINK_BIT) != 0;
  switch (attr & 0x77) {
    case 0x00: return {ch, 0, 0, blink};
    case 0x70: return {ch, 0, 7, blink};
    default: break;
  }
  const auto foreground = static_cast<uint8_t>(attr & INTENSITY_BIT ? 15 : 7);
  return {ch, foreground, 0, blink, (attr & 0x07) == 0x01};
}

void decode_text(const VideoState& state, std::span<const uint8_t> vram, Frame& frame) {
  frame.columns = state.columns == 40 ? 40 : Frame::MAX_COLUMNS;
  const bool blink_enabled = (state.mode_control & MODE_BLINK_ENABLE) != 0;
  const uint32_t page_base = uint32_t{state.active_page & 7u} * state.page_size;
  for (int row = 0; row < Frame::ROWS; ++row) {
    for (int col = 0; col < Frame::MAX_COLUMNS; ++col) {
      FrameCell& cell = frame.at(row, col);
      const uint32_t offset = page_base + static_cast<uint32_t>(row * state.columns + col) * 2;
      if (col >= frame.columns || col >= state.columns || offset + 1 >= vram.size()) {
        cell = FrameCell{};
        continue;
      }
      const uint8_t ch = vram[offset];
      const uint8_t attr = vram[offset + 1];
      cell =
          state.adapter == AdapterType::monochrome ? monochrome_cell(ch, attr) : colour_cell(ch, attr, blink_enabled);
    }
  }
  frame.cursor_visible = (state.cursor_type & CURSOR_OFF_BIT) == 0;
  frame.border = state.adapter == AdapterType::monochrome ? 0 : state.colour_select & SELECT_COLOUR;
}

// Even rows from offset 0, odd rows from 2000h, 80 bytes a row.
uint32_t row_offset(int y) { return (y & 1) * ODD_ROWS_OFFSET + static_cast<uint32_t>(y / 2) * GRAPHICS_ROW_BYTES; }

void decode_graphics(const VideoState& state, std::span<const uint8_t> vram, Frame& frame) {
  frame.cursor_visible = false;
  uint8_t* const pixels = frame.pixels.data();
  const uint8_t select = state.colour_select;
  if (state.mode == 6) {
    // 640x200, one bit a pixel: ink in the colour select register's colour, paper black.
    frame.border = 0;
    const auto ink = static_cast<uint8_t>(select & SELECT_COLOUR);
    for (int y = 0; y < Frame::HEIGHT; ++y) {
      for (int x = 0; x < Frame::WIDTH; ++x) {
        const bool on = (read8(vram, row_offset(y) + x / 8) >> (7 - x % 8)) & 1;
        pixels[y * Frame::WIDTH + x] = on ? ink : 0;
      }
    }
    return;
  }
  // 320x200, two bits a pixel: 0 the background colour, 1-3 one of the two palettes (mode 5,
  // without colour burst, has cyan, red and white).
  frame.border = select & SELECT_COLOUR;
  std::array<uint8_t, 4> colours{frame.border, 2, 4, 6};
  if (state.mode == 5) {
    colours = {frame.border, 3, 4, 7};
  } else if (select & SELECT_PALETTE_1) {
    colours = {frame.border, 3, 5, 7};
  }
  if (select & SELECT_INTENSE) {
    for (size_t i = 1; i < colours.size(); ++i) colours[i] |= INTENSITY_BIT;
  }
  for (int y = 0; y < Frame::HEIGHT; ++y) {
    for (int x = 0; x < Frame::WIDTH / 2; ++x) {
      const uint8_t bits = (read8(vram, row_offset(y) + x / 4) >> (6 - 2 * (x % 4))) & 3;
      pixels[y * Frame::WIDTH + 2 * x] = colours[bits];
      pixels[y * Frame::WIDTH + 2 * x + 1] = colours[bits];
    }
  }
}

bool is_text_mode(uint8_t mode) { return mode < 4 || mode == 7; }

}  // namespace

void decode_frame(const VideoState& state, std::span<const uint8_t> vram, Frame& frame) {
  frame.adapter = state.adapter;
  frame.mode = state.mode;
  frame.text = is_text_mode(state.mode) || state.mode > 7;
  frame.colour_burst = (state.mode_control & MODE_BURST_OFF) == 0;
  frame.palette = frame.colour_burst ? RGBI_PALETTE : GREY_PALETTE;
  frame.cursor = state.cursor;
  if (frame.text) {
    decode_text(state, vram, frame);
  } else {
    decode_graphics(state, vram, frame);
  }
}

}  // namespace pc
