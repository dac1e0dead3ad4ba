#include "platform/frontend/terminal_frontend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/frontend/host_signals.h"

namespace pc {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "restore() reads these flags in a signal handler");

constexpr size_t READ_CHUNK_BYTES = 256;

// The settings while the frontend runs. Keys: every byte as it is typed, unechoed, with no
// character turned into a signal, no CR turned into LF and no flow control (Ctrl-S and Ctrl-Q are
// keys too). Output processing stays as it was, so anything else written to the terminal still
// lines up. A terminal that only shows the screen keeps its keyboard signals.
termios running_settings(termios settings, bool keys_from_terminal) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (keys_from_terminal) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
  }
  return settings;
}

}  // namespace

bool TerminalFrontend::usable(int fd) {
  termios settings{};
  return fd >= 0 && isatty(fd) && tcgetattr(fd, &settings) == 0;
}

TerminalFrontend::TerminalFrontend(int key_fd, int screen_fd)
    : key_fd_(key_fd),
      screen_fd_(screen_fd),
      settings_fd_(key_fd >= 0 && isatty(key_fd) ? key_fd : screen_fd),
      keys_from_terminal_(key_fd >= 0 && isatty(key_fd)),
      writer_(screen_fd),
      restore_writer_(screen_fd) {
  take_terminal();
}

TerminalFrontend::~TerminalFrontend() {
  restore(nullptr);
  forget_host_signal_target(this);
}

void TerminalFrontend::take_terminal() {
  if (tcgetattr(settings_fd_, &saved_settings_) != 0) {
    throw std::system_error(errno, std::generic_category(), "reading the terminal's settings");
  }
  const termios running = running_settings(saved_settings_, keys_from_terminal_);
  if (tcsetattr(settings_fd_, TCSANOW, &running) != 0) {
    throw std::system_error(errno, std::generic_category(), "setting the terminal to raw mode");
  }
  renderer_.invalidate();
  drawn_ = false;
  active_ = true;
}

TerminalSize TerminalFrontend::size() const {
  winsize ws{};
  if (ioctl(screen_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return TerminalSize{};
  return TerminalSize{ws.ws_row, ws.ws_col};
}

void TerminalFrontend::present(const VideoAdapter& adapter) {
  if (!active_) take_terminal();
  last_adapter_ = &adapter;
  capture_image(adapter, image_);
  renderer_.draw_frame(image_, size(), writer_);
  writer_.flush();
  drawn_ = true;
}

void TerminalFrontend::finish(const VideoAdapter& adapter) {
  if (!active_) return;
  capture_image(adapter, image_);
  draw_final_screen(image_, size(), writer_);
  writer_.flush();
  tcsetattr(settings_fd_, TCSANOW, &saved_settings_);
  active_ = false;
}

void TerminalFrontend::restore(const VideoAdapter* adapter) noexcept {
  if (!active_.exchange(false)) return;
  const TerminalSize terminal = size();
  if (adapter != nullptr) {
    capture_image(*adapter, restore_image_);
    draw_final_screen(restore_image_, terminal, restore_writer_);
  } else {
    restore_writer_.put("\x1b[0m\x1b[?25h");
    if (drawn_) {
      restore_writer_.move_to(std::min(TerminalImage::ROWS, terminal.rows) - 1, 0);
      restore_writer_.put("\r\n");
    }
  }
  restore_writer_.flush();
  tcsetattr(settings_fd_, TCSANOW, &saved_settings_);
}

// Waits up to `timeout_ms` (-1: without limit) for bytes from the terminal and decodes them.
// False once the terminal has hung up.
bool TerminalFrontend::read_input(int timeout_ms) {
  if (hung_up_) return false;
  pollfd p{key_fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready < 0) {
    const int error = errno;
    // A signal (a window size change among them) interrupted the wait: show the screen again,
    // at the new size if that was it.
    if (error == EINTR && last_adapter_ != nullptr && active_) present(*last_adapter_);
    return error == EINTR || error == EAGAIN;
  }
  if (ready == 0) return true;
  if (p.revents & POLLIN) {
    uint8_t bytes[READ_CHUNK_BYTES];
    const ssize_t n = ::read(key_fd_, bytes, sizeof bytes);
    if (n > 0) {
      decoded_.clear();
      decoder_.feed(std::span(bytes, static_cast<size_t>(n)), decoded_);
      keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
      last_byte_time_ = std::chrono::steady_clock::now();
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  }
  hung_up_ = true;  // end of input (0 bytes), EIO, or POLLHUP without data
  return false;
}

void TerminalFrontend::expire_escape() {
  if (!decoder_.pending()) return;
  const auto silent = std::chrono::steady_clock::now() - last_byte_time_;
  if (!hung_up_ && silent < std::chrono::milliseconds(ESCAPE_TIMEOUT_MS)) return;
  decoded_.clear();
  decoder_.flush(decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void TerminalFrontend::deliver_key(Keyboard& keyboard) {
  keyboard.push(keys_.front());
  keys_.pop_front();
}

void TerminalFrontend::poll(Keyboard& keyboard) {
  if (!keys_from_terminal_) return;
  if (keys_.empty()) {
    read_input(0);
    expire_escape();
  }
  if (!keys_.empty()) deliver_key(keyboard);
}

bool TerminalFrontend::wait(Keyboard& keyboard) {
  if (!keys_from_terminal_) return false;
  while (keys_.empty()) {
    int timeout_ms = -1;
    if (decoder_.pending()) {
      const auto silent = std::chrono::steady_clock::now() - last_byte_time_;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(ESCAPE_TIMEOUT_MS) - silent);
      timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    const bool live = read_input(timeout_ms);
    expire_escape();
    if (!live && keys_.empty()) return false;
  }
  deliver_key(keyboard);
  return true;
}

}  // namespace pc
