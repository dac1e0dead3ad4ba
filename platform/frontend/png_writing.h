// The PNG encoder (rgb_png.h) as the table its helper library (libkestrelwick-png.so, built from
// png_writing_entry.cpp) hands out: only that library links libpng, so a program that writes no
// picture never loads it.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct PngWriting {
  bool (*rgb)(int width, int height, const uint32_t* pixels, std::string& png);
};

inline constexpr const char* PNG_HELPER_LIBRARY = "libkestrelwick-png.so";
inline constexpr const char* PNG_HELPER_ENTRY = "kestrelwick_png_writing";

}  // namespace pc
