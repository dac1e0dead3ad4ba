#include "platform/frontend/window/window_frontend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/devices/cp437.h"
#include "platform/devices/video_adapter.h"
#include "platform/frontend/keys/window_keys.h"
#include "platform/frontend/screenshot.h"
#include "platform/frontend/window/sdl_functions.h"
#include "platform/frontend/window/window_screen.h"
#include "platform/host_signals.h"

namespace pc {

namespace {

constexpr auto FRAME_TIME = std::chrono::microseconds(1'000'000 / WindowFrontend::FRAMES_PER_SECOND);

// Decodes the UTF-8 text of a text-input event into characters.
std::u32string decode(const char* text) {
  std::u32string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    const unsigned char lead = *p++;
    int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t ch = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) ch = ch << 6 | (*p++ & 0x3F);
    out += ch;
  }
  return out;
}

}  // namespace

WindowFrontend::WindowFrontend(const std::string& title, std::string screenshot_dir)
    : screenshot_dir_(std::move(screenshot_dir)) {
  thread_ = std::thread([this, title] { run(title); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return opened_ || !open_error_.empty(); });
  if (!opened_) {
    lock.unlock();
    thread_.join();
    throw std::runtime_error(open_error_);
  }
}

WindowFrontend::~WindowFrontend() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WindowFrontend::present(const Frame& frame) {
  std::lock_guard lock(mutex_);
  *frame_ = frame;
  frame_new_ = true;
}

void WindowFrontend::finish(const Frame& frame) {
  present(frame);
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WindowFrontend::push_key(Key key) {
  {
    std::lock_guard lock(mutex_);
    pressed_.push_back(key);
  }
  changed_.notify_all();
}

void WindowFrontend::read_input(bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) changed_.wait(lock, [&] { return !pressed_.empty() || closed_ || finishing_; });
  for (const Key key : pressed_) add(key);
  pressed_.clear();
  if (closed_ || finishing_) end_input();
}

void WindowFrontend::handle_events(const SdlFunctions& sdl) {
  // A signal that asks the program to end closes the window as its close button does.
  if (!closed_by_signal_ && host_ending_signal() != 0) {
    closed_by_signal_ = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    sdl.PushEvent(&quit);
  }
  SDL_Event event;
  while (sdl.PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        push_key(BREAK_KEY);
        {
          std::lock_guard lock(mutex_);
          closed_ = true;
        }
        changed_.notify_all();
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F12) {
          if (!event.key.repeat) screenshot_wanted_ = true;
          text_scan_ = 0;
          break;
        }
        // A key that types text sends its characters next, as text input; they take its scan code.
        text_scan_ = pc_scan_code(event.key.keysym.scancode).value_or(0);
        if (const std::optional<Key> key = pc_key(event.key.keysym.scancode, event.key.keysym.mod)) push_key(*key);
        break;
      case SDL_TEXTINPUT:
        for (const char32_t ch : decode(event.text.text)) {
          const std::optional<uint8_t> code = cp437_from_unicode(ch);
          if (!code) continue;
          push_key(Key{text_scan_, *code});
        }
        break;
      default: break;
    }
  }
}

bool window_display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void WindowFrontend::run(const std::string& title) {
  std::unique_ptr<WindowScreen> screen;
  try {
    screen = std::make_unique<WindowScreen>(title, VideoAdapter::character_generator());
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    open_error_ = e.what();
    changed_.notify_all();
    return;
  }
  screen->sdl().StartTextInput();
  {
    std::lock_guard lock(mutex_);
    opened_ = true;
  }
  changed_.notify_all();
  Frame shown;
  uint64_t frames = 0;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    handle_events(screen->sdl());
    bool finishing;
    {
      std::lock_guard lock(mutex_);
      if (frame_new_) shown = *frame_;
      frame_new_ = false;
      finishing = finishing_;
    }
    if (screenshot_wanted_) {
      screenshot_wanted_ = false;
      try {
        std::fprintf(stderr, "Screenshot written to %s\n",
                     save_screenshot(screenshot_dir_, shown, screen->font()).c_str());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
    }
    screen->show(shown, blink_phase(frames++));
    if (finishing) break;
    next += FRAME_TIME;
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, next, [&] { return finishing_; });
  }
}

}  // namespace pc
