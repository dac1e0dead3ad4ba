// An 8-bit RGB image as the bytes of a PNG file: its rows unfiltered, deflated by zlib, which the
// PC reads its console font with anyway, so that no program needs a PNG library to start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// `pixels` are 0x00RRGGBB, row by row, `width` x `height` of them. Throws std::runtime_error
// when zlib fails.
std::string encode_rgb_png(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace pc
