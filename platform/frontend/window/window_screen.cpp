#include "platform/frontend/window/window_screen.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/frontend/window/sdl_functions.h"
#include "platform/helper_library.h"

namespace pc {

namespace {

std::runtime_error sdl_error(const SdlFunctions& sdl, const std::string& what) {
  return std::runtime_error(what + ": " + sdl.GetError());
}

// Where it reaches no display, SDL goes on to drivers that show nothing: the program would run
// unseen, waiting for keys no one can type. Such a driver is taken only when SDL_VIDEODRIVER
// names it.
bool shows_nothing_unasked(const char* driver) {
  if (driver == nullptr) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked == nullptr || std::string(asked).find(name) == std::string::npos;
}

}  // namespace

WindowScreen::WindowScreen(const std::string& title, CharacterGenerator font)
    : sdl_(helper_library<SdlFunctions>(SDL_HELPER_LIBRARY, SDL_HELPER_ENTRY)), font_(std::move(font)) {
  // The PC's own handlers end the program on SIGINT and SIGTERM (host_signals.h), not SDL's.
  sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl_.InitSubSystem(SDL_INIT_VIDEO) != 0) throw sdl_error(sdl_, "no display for the window");
  if (const char* driver = sdl_.GetCurrentVideoDriver(); shows_nothing_unasked(driver)) {
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("no display for the window: none could be reached, and SDL's " +
                             std::string(driver ? driver : "no") + " driver would show nothing");
  }
  const Rect size = window_size(DEFAULT_SCALE);
  window_ = sdl_.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                              SDL_WINDOW_RESIZABLE);
  if (!window_) {
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
    throw sdl_error(sdl_, "cannot open the window");
  }
  // Nearest-pixel scaling keeps the adapter's pixels sharp, as on the monitor.
  sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  renderer_ = sdl_.CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, WindowPicture::WIDTH,
                                  WindowPicture::HEIGHT);
  }
  if (!renderer_ || !texture_) {
    const std::runtime_error error = sdl_error(sdl_, "cannot draw in the window");
    if (renderer_) sdl_.DestroyRenderer(renderer_);
    sdl_.DestroyWindow(window_);
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
    throw error;
  }
}

WindowScreen::~WindowScreen() {
  sdl_.DestroyTexture(texture_);
  sdl_.DestroyRenderer(renderer_);
  sdl_.DestroyWindow(window_);
  sdl_.QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowScreen::show(const Frame& frame, Phase phase) {
  draw_picture(frame, font_, phase, picture_);
  sdl_.UpdateTexture(texture_, nullptr, picture_.pixels.data(), WindowPicture::WIDTH * sizeof(uint32_t));
  int width = 0, height = 0;
  sdl_.GetRendererOutputSize(renderer_, &width, &height);
  const Placement place = picture_place(width, height);
  const Rgb border = frame.rgb(frame.border);
  const SDL_Rect face{place.face.x, place.face.y, place.face.width, place.face.height};
  const SDL_Rect source{WindowPicture::BORDER_X, WindowPicture::BORDER_Y, Frame::WIDTH, Frame::HEIGHT};
  const SDL_Rect target{place.pixels.x, place.pixels.y, place.pixels.width, place.pixels.height};
  sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_.RenderClear(renderer_);
  sdl_.SetRenderDrawColor(renderer_, border.red, border.green, border.blue, 255);
  sdl_.RenderFillRect(renderer_, &face);
  sdl_.RenderCopy(renderer_, texture_, &source, &target);
  sdl_.RenderPresent(renderer_);
}

}  // namespace pc
