// Screenshots decoded back with libpng: the monitor's shape, the pixels where the frame has
// them, a fresh name for each, and a directory that cannot be written reported.
#include "platform/frontend/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/frontend/window_picture.h"
#include "tests/support/graphics_frame.h"
#include "tests/support/png_pixels.h"
#include "tests/support/temp_dir.h"

namespace {

// The 640 x 200 mode with pixels at (0, 0), (639, 199) and (5, 100).
pc::Frame graphics_frame() { return test::graphics_frame({{0, 0}, {639, 199}, {5, 100}}); }

TEST(Screenshot, ThePngIsTheWindowsPictureAtTheMonitorsShape) {
  test::TempDir dir;
  const pc::Frame f = graphics_frame();
  const std::string path = pc::save_screenshot(dir.path().string(), f, pc::WindowFont{});
  EXPECT_EQ(path, dir.file("screen-0001.png"));
  const test::PngPixels d = test::read_png(path);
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
