#include "platform/page_printer/gray_png.h"

#include <cstddef>

#include "platform/png_rows.h"

namespace pc {

bool encode_gray_png(const uint8_t* ink, int stride, int width, int height, std::string& png) {
  return encode_png_rows(
      width, height, PngColour::gray,
      [&](int y, uint8_t* row) {
        const uint8_t* coverage = ink + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(255 - coverage[x]);
      },
      png);
}

}  // namespace pc
