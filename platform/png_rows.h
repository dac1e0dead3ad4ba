// A PNG written by libpng a row at a time: the one place that drives libpng for the helper
// libraries that write pictures (the screenshots' RGB, the printer's grayscale sheets). Built
// into those libraries only, never into the PC every program links.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pc {

enum class PngColour { gray, rgb };  // 8 bits a sample: 1 or 3 bytes a pixel

// Encodes a `width` x `height` picture into `png`; `fill_row(y, row)` writes row y's samples.
// False when libpng fails.
bool encode_png_rows(int width, int height, PngColour colour, const std::function<void(int, uint8_t*)>& fill_row,
                     std::string& png);

}  // namespace pc
