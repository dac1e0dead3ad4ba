// Sixel output decoded back here, by the rules a terminal follows, into the picture it shows.
#include "platform/frontend/sixel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

struct Shown {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xFFFFFFFF: nothing drawn there
  std::vector<int> colours_per_band;
};

int read_number(const std::string& s, size_t& i) {
  int n = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
  return n;
}

// Decodes one DCS sixel sequence with its raster attributes and RGB colour registers.
Shown decode(const std::string& s) {
  Shown out;
  EXPECT_EQ(s.substr(0, 2), "\x1bP");
  EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
  size_t i = s.find('q');
  EXPECT_NE(i, std::string::npos);
  ++i;
  EXPECT_EQ(s[i], '"');
  ++i;
  EXPECT_EQ(read_number(s, i), 1);  // square pixels
  ++i;
  EXPECT_EQ(read_number(s, i), 1);
  ++i;
  out.width = read_number(s, i);
  ++i;
  out.height = read_number(s, i);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0xFFFFFFFFu);
  std::vector<uint32_t> reg(256);
  uint32_t colour = 0;
  int x = 0, band = 0, in_band = 0;
  auto paint = [&](int bits, int count) {
    for (int k = 0; k < count; ++k, ++x) {
      for (int b = 0; b < 6; ++b) {
        const int y = band * 6 + b;
        if (!(bits >> b & 1)) continue;
        ASSERT_LT(x, out.width);
        ASSERT_LT(y, out.height);
        out.pixels[static_cast<size_t>(y) * out.width + x] = colour;
      }
    }
  };
  while (i < s.size() - 2) {
    const char c = s[i];
    if (c == '#') {
      ++i;
      const int n = read_number(s, i);
      if (s[i] == ';') {
        i += 1;
        EXPECT_EQ(read_number(s, i), 2);
        auto channel = [&] {
          ++i;
          return static_cast<uint32_t>(read_number(s, i) * 255 / 100);
        };
        const uint32_t r = channel(), g = channel(), b = channel();
        reg[static_cast<size_t>(n)] = r << 16 | g << 8 | b;
      } else {
        colour = reg[static_cast<size_t>(n)];
        ++in_band;
      }
    } else if (c == '!') {
      ++i;
      const int count = read_number(s, i);
      paint(s[i++] - '?', count);
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      out.colours_per_band.push_back(in_band);
      in_band = 0;
      x = 0;
      ++band;
      ++i;
    } else {
      EXPECT_GE(c, '?');
      EXPECT_LE(c, '~');
      paint(c - '?', 1);
      ++i;
    }
  }
  out.colours_per_band.push_back(in_band);
  return out;
}

// The colour as the decoder reads it back from whole per cents.
uint32_t through_percent(uint32_t rgb) {
  auto c = [](uint32_t v) { return static_cast<uint32_t>((v * 100 + 127) / 255 * 255 / 100); };
  return c(rgb >> 16 & 0xFF) << 16 | c(rgb >> 8 & 0xFF) << 8 | c(rgb & 0xFF);
}

TEST(Sixel, APictureComesBackPixelForPixelInItsColours) {
  // 13 x 11: the last band is five rows high; long runs, single pixels and three colours.
  pc::RgbImage image{13, 11, std::vector<uint32_t>(13 * 11, 0)};
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) {
      uint32_t& p = image.pixels[static_cast<size_t>(y) * 13 + x];
      if (y == 3) p = 0xFFFFFF;
      if (x == 12 || (x == y && y > 6)) p = 0xAA5500;
    }
  const Shown shown = decode(pc::encode_sixel(image));
  ASSERT_EQ(shown.width, 13);
  ASSERT_EQ(shown.height, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(shown.pixels[static_cast<size_t>(y) * 13 + x], through_percent(image.at(x, y))) << x << "," << y;
  EXPECT_EQ(shown.colours_per_band, (std::vector<int>{3, 2}));  // a colour only in the bands that have it
}

TEST(Sixel, TheGraphicsScreenIsSixHundredFortyByFourHundredEighty) {
  pc::Frame f;
  pc::VideoState state;
  state.mode = 6;
  state.mode_control = 0x1E;
  state.colour_select = 0x3F;
  std::vector<uint8_t> vram(0x8000);
  vram[0] = 0x80;                      // (0, 0)
  vram[0x2000 + 99 * 80 + 79] = 0x01;  // (639, 199)
  pc::decode_frame(state, vram, f);
  const std::string sixel = pc::encode_sixel(pc::graphics_picture(f));
  const Shown shown = decode(sixel);
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  const uint32_t white =
      through_percent(uint32_t{f.rgb(15).red} << 16 | uint32_t{f.rgb(15).green} << 8 | f.rgb(15).blue);
  std::vector<int> lit_left, lit_right;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t p = shown.pixels[static_cast<size_t>(y) * 640 + x];
      ASSERT_NE(p, 0xFFFFFFFFu) << x << "," << y;  // every pixel is painted
      if (p != white) continue;
      ASSERT_TRUE(x == 0 || x == 639) << x << "," << y;
      (x == 0 ? lit_left : lit_right).push_back(y);
    }
  }
  EXPECT_EQ(lit_left, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lit_right, (std::vector<int>{478, 479}));
  EXPECT_LT(sixel.size(), 20000u);  // runs of black are repeats, not 640 characters a band
}

}  // namespace
