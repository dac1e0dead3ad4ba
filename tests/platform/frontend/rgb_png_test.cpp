// The PNG helper library's encoder, reached as the PC reaches it: what libpng reads back is every
// pixel as given, from a single pixel to a picture of noise.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/frontend/png_writing.h"
#include "platform/helper_library.h"
#include "tests/support/png_pixels.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RgbPng, LibpngReadsBackEveryPixel) {
  const test::TempDir dir;
  const auto& writing = pc::helper_library<pc::PngWriting>(pc::PNG_HELPER_LIBRARY, pc::PNG_HELPER_ENTRY);
  std::mt19937 random(28);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1, 1}, Size{3, 2}, Size{640, 480}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height);
    for (uint32_t& p : pixels) p = random() & 0xFFFFFF;
    const std::string path = dir.file("image.png");
    std::string png;
    ASSERT_TRUE(writing.rgb(size.width, size.height, pixels.data(), png));
    std::ofstream(path, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    const test::PngPixels back = test::read_png(path);
    EXPECT_EQ(back.width, size.width);
    EXPECT_EQ(back.height, size.height);
    EXPECT_EQ(back.pixels, pixels);
  }
}

}  // namespace
