#include "platform/frontend/rgb_png.h"

#include <cstddef>

#include "platform/png_rows.h"

namespace pc {

bool encode_rgb_png(int width, int height, const uint32_t* pixels, std::string& png) {
  return encode_png_rows(
      width, height, PngColour::rgb,
      [&](int y, uint8_t* row) {
        const uint32_t* source = pixels + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
          row[x * 3] = static_cast<uint8_t>(source[x] >> 16);
          row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
          row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
      },
      png);
}

}  // namespace pc
