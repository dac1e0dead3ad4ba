// The picture the window shows for a frame, as an RGB bitmap: the 640 x 200 pixels of the
// adapter (text drawn from the 8 x 8 font, each pixel of a 40-column glyph twice as wide) inside
// a border of the border colour, and where that bitmap goes in a window of any size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/video_frame.h"
#include "platform/frontend/window_font.h"

namespace pc {

struct WindowPicture {
  static constexpr int BORDER_X = 16;  // pixels of overscan left and right of the 640
  static constexpr int BORDER_Y = 8;   // rows above and below the 200
  static constexpr int WIDTH = Frame::WIDTH + 2 * BORDER_X;
  static constexpr int HEIGHT = Frame::HEIGHT + 2 * BORDER_Y;
  // A 640 x 200 pixel on a 4:3 monitor is 2.4 times as tall as it is wide.
  static constexpr double PIXEL_ASPECT = 2.4;
  // The cursor blinks every 8 frames of 60 a second, blinking characters every 16.
  static constexpr int CURSOR_BLINK_FRAMES = 8;
  static constexpr int CHARACTER_BLINK_FRAMES = 16;

  // 0x00RRGGBB, row by row.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(WIDTH) * HEIGHT);
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * WIDTH + x]; }
};

struct Phase {
  bool cursor_on = true;  // the cursor is drawn
  bool blink_on = true;   // blinking characters show their glyph
};
// The phase of the blinking cursor and characters `frame_count` frames after the window opened.
Phase blink_phase(uint64_t frame_count);

void draw_picture(const Frame& frame, const WindowFont& font, Phase phase, WindowPicture& picture);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(Rect, Rect) = default;
};
// Where the picture goes in a window: as large as fits at its 4:3 shape, at a whole multiple of
// its width where the window allows one, centred with black bars (letterboxed).
Rect picture_place(int window_width, int window_height);
// The window a picture needs at `scale` times its width.
Rect window_size(int scale);

}  // namespace pc
