// The PNG encoder: what libpng reads back is every pixel as given, from a single pixel to a
// picture of noise whose deflated rows fill many of the encoder's output chunks.
#include "platform/frontend/rgb_png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "tests/support/png_pixels.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RgbPng, LibpngReadsBackEveryPixel) {
  const test::TempDir dir;
  std::mt19937 random(28);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1, 1}, Size{3, 2}, Size{640, 480}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height);
    for (uint32_t& p : pixels) p = random() & 0xFFFFFF;
    const std::string path = dir.file("image.png");
    const std::string png = pc::encode_rgb_png(size.width, size.height, pixels);
    std::ofstream(path, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    const test::PngPixels back = test::read_png(path);
    EXPECT_EQ(back.width, size.width);
    EXPECT_EQ(back.height, size.height);
    EXPECT_EQ(back.pixels, pixels);
  }
}

}  // namespace
