// Screenshots decoded back with libpng: the monitor's shape, the pixels where the frame has
// them, a fresh name for each, and a directory that cannot be written reported.
#include "platform/frontend/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/frontend/window_picture.h"
#include "tests/support/temp_dir.h"

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

Decoded decode(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_RGB;
  Decoded d;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) throw std::runtime_error(image.message);
  return d;
}

// The 640 x 200 mode with pixels at (0, 0), (639, 199) and (5, 100).
pc::Frame graphics_frame() {
  pc::Frame f;
  pc::VideoState state;
  state.mode = 6;
  state.mode_control = 0x1E;
  state.colour_select = 0x3F;
  std::vector<uint8_t> vram(0x8000);
  vram[0] = 0x80;                      // (0, 0)
  vram[0x2000 + 99 * 80 + 79] = 0x01;  // (639, 199)
  vram[50 * 80] = 0x04;                // (5, 100)
  pc::decode_frame(state, vram, f);
  return f;
}

TEST(Screenshot, ThePngIsTheWindowsPictureAtTheMonitorsShape) {
  test::TempDir dir;
  const pc::Frame f = graphics_frame();
  const std::string path = pc::save_screenshot(dir.path().string(), f, pc::WindowFont{});
  EXPECT_EQ(path, dir.file("screen-0001.png"));
  const Decoded d = decode(path);
  using P = pc::WindowPicture;
  ASSERT_EQ(d.width, 672);
  ASSERT_EQ(d.height, 518);  // the 216 rows of the picture at 2.4 times their width: 4:3
  const pc::Rgb ink = f.rgb(15);
  const uint32_t white = uint32_t{ink.red} << 16 | uint32_t{ink.green} << 8 | ink.blue;
  // The rows of the PNG lit in the column of pixel x; each source row becomes two or three.
  auto lit_rows = [&](int x) {
    std::vector<int> rows;
    for (int y = 0; y < d.height; ++y)
      if (d.at(P::BORDER_X + x, y) == white) rows.push_back(y);
    return rows;
  };
  EXPECT_EQ(lit_rows(0), (std::vector<int>{19, 20, 21}));
  EXPECT_EQ(lit_rows(639), (std::vector<int>{497, 498}));
  EXPECT_EQ(lit_rows(5), (std::vector<int>{259, 260, 261}));
  int lit = 0;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) lit += d.at(x, y) == white;
  EXPECT_EQ(lit, 8);
}

TEST(Screenshot, EachScreenshotTakesTheNextFreeNameAndAFailureIsReported) {
  test::TempDir dir;
  const pc::Frame f = graphics_frame();
  EXPECT_EQ(pc::save_screenshot(dir.path().string(), f, pc::WindowFont{}), dir.file("screen-0001.png"));
  std::filesystem::remove(dir.file("screen-0001.png"));
  std::filesystem::create_directory(dir.file("screen-0002.png"));  // taken by something else
  EXPECT_EQ(pc::save_screenshot(dir.path().string(), f, pc::WindowFont{}), dir.file("screen-0001.png"));
  EXPECT_EQ(pc::save_screenshot(dir.path().string(), f, pc::WindowFont{}), dir.file("screen-0003.png"));
  EXPECT_THROW(pc::save_screenshot(dir.file("missing"), f, pc::WindowFont{}), std::runtime_error);
}

}  // namespace
