// A frame of the 640 x 200 graphics mode (white ink on black) with chosen pixels lit, for the
// tests of what shows the graphics screen.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/devices/video_frame.h"

namespace test {

struct Pixel {
  int x, y;
};

inline pc::Frame graphics_frame(std::initializer_list<Pixel> lit) {
  pc::VideoState state;
  state.mode = 6;
  state.mode_control = 0x1E;
  state.colour_select = 0x3F;
  // Even rows in the first 8K of video memory, odd rows in the second, 80 bytes a row, the
  // leftmost pixel in a byte's top bit.
  std::vector<uint8_t> vram(0x8000);
  for (const Pixel p : lit) vram[(p.y % 2) * 0x2000 + (p.y / 2) * 80 + p.x / 8] |= 0x80 >> (p.x % 8);
  pc::Frame f;
  pc::decode_frame(state, vram, f);
  return f;
}

}  // namespace test
