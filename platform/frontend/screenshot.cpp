#include "platform/frontend/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/frontend/png_writing.h"
#include "platform/frontend/window_picture.h"
#include "platform/helper_library.h"

namespace pc {

namespace {

constexpr int MAX_SCREENSHOTS = 9999;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

RgbImage monitor_picture(const Frame& frame, const CharacterGenerator& font) {
  WindowPicture picture;
  draw_picture(frame, font, Phase{}, picture);
  const Rect size = window_size(WindowPicture::OPENING_SCALE);
  const Placement place = picture_place(size.width, size.height);
  RgbImage image;
  image.width = size.width;
  image.height = size.height;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, picture.at(0, 0));
  for (int y = 0; y < place.pixels.height; ++y) {
    const int source_y = WindowPicture::BORDER_Y + y / place.down;
    uint32_t* out = &image.pixels[static_cast<size_t>(place.pixels.y + y) * image.width + place.pixels.x];
    for (int x = 0; x < place.pixels.width; ++x)
      out[x] = picture.at(WindowPicture::BORDER_X + x / place.across, source_y);
  }
  return image;
}

void write_png(const std::string& path, const RgbImage& image) {
  auto fail = [&](const std::string& why) { throw std::runtime_error("cannot write " + path + ": " + why); };
  const PngWriting* writing = nullptr;
  try {
    writing = &helper_library<PngWriting>(PNG_HELPER_LIBRARY, PNG_HELPER_ENTRY);
  } catch (const std::runtime_error& e) {
    fail(e.what());
  }
  std::string png;
  if (!writing->rgb(image.width, image.height, image.pixels.data(), png)) fail("the PNG could not be encoded");
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) fail(std::strerror(errno));
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() || std::fflush(file.get()) != 0)
    fail(std::strerror(errno));
  FILE* f = file.release();
  if (std::fclose(f) != 0) fail(std::strerror(errno));
}

std::string save_screenshot(const std::string& dir, const Frame& frame, const CharacterGenerator& font) {
  const RgbImage image = monitor_picture(frame, font);
  const std::string base = dir.empty() ? "." : dir;
  for (int n = 1; n <= MAX_SCREENSHOTS; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/screen-%04d.png", n);
    const std::string path = base + name;
    // Claiming the name with O_EXCL keeps an earlier screenshot from being overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    ::close(fd);
    try {
      write_png(path, image);
    } catch (...) {
      ::unlink(path.c_str());
      throw;
    }
    return path;
  }
  throw std::runtime_error("no free screenshot name left in " + base);
}

}  // namespace pc
