// The 8 x 8 character generator of the window: the 256 glyphs of code page 437, taken from a
// PSF console font that a Debian package ships (console-setup's VGA8 fonts), whose Unicode table
// says which glyph shows which character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct WindowFont {
  static constexpr int SIZE = 8;
  // Row by row, the leftmost pixel in bit 7.
  std::array<std::array<uint8_t, SIZE>, 256> glyphs{};
  std::string path;              // the file it came from
  std::vector<uint8_t> missing;  // codes the font has no glyph for, drawn as blanks
};

// The console fonts tried in order, the first that exists and reads wins.
inline constexpr const char* WINDOW_FONT_FILES[] = {
    "/usr/share/consolefonts/Uni2-VGA8.psf.gz",
    "/usr/share/consolefonts/Uni1-VGA8.psf.gz",
    "/usr/share/consolefonts/Lat15-VGA8.psf.gz",
};

// Reads a PSF (version 1 or 2, gzipped or not) of 8 x 8 glyphs with a Unicode table. Throws
// std::runtime_error naming the file and what is wrong with it.
WindowFont load_window_font(const std::string& path);
// The first of WINDOW_FONT_FILES that loads; throws when none does, naming the package to install.
WindowFont load_window_font();

}  // namespace pc
