// An 8-bit RGB image as the bytes of a PNG file, written by libpng. It is built into the PNG
// helper library (libkestrelwick-png.so, png_writing.h) rather than the PC, so that only the runs
// that write a picture load libpng.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// `pixels` are 0x00RRGGBB, row by row, `width` x `height` of them, encoded into `png`; false when
// libpng fails.
bool encode_rgb_png(int width, int height, const uint32_t* pixels, std::string& png);

}  // namespace pc
