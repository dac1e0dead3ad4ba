#include "platform/frontend/terminal/terminal_frontend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <system_error>

#include "platform/devices/video_adapter.h"
#include "platform/frontend/screenshot.h"
#include "platform/host_signals.h"

namespace pc {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers read the frontend's state");

constexpr size_t READ_CHUNK_BYTES = 256;
// How long a fault waits for a frame that another thread is drawing before it draws over it.
constexpr int FAULT_WAIT_MS = 200;
// Cancels an escape sequence that a frame cut short by a fault may have left half sent.
constexpr std::string_view CANCEL_SEQUENCE = "\x18";
constexpr std::string_view RESET_AND_SHOW_CURSOR = "\x1b[0m\x1b[?25h";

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

void sleep_ms(int ms) {
  const timespec pause{0, ms * 1'000'000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

bool TerminalFrontend::usable(int fd) {
  termios settings{};
  return fd >= 0 && isatty(fd) && tcgetattr(fd, &settings) == 0;
}

TerminalFrontend::TerminalFrontend(int key_fd, int screen_fd, std::string screenshot_dir)
    : key_fd_(key_fd >= 0 && isatty(key_fd) ? key_fd : -1),
      screen_fd_(screen_fd),
      settings_fd_(key_fd_ >= 0 ? key_fd_ : screen_fd),
      writer_(screen_fd),
      screenshot_dir_(screenshot_dir),
      graphics_(std::move(screenshot_dir)),
      restore_writer_(screen_fd) {
  take_terminal();
  // The shell's lines stay until the program shows more than plain text (terminal_renderer.h).
  renderer_.begin_as_console();
}

TerminalFrontend::~TerminalFrontend() {
  if (holds_terminal()) hand_back(renderer_.drawn() ? &renderer_.last_frame() : nullptr, writer_);
  forget_host_signal_target(this);
  handle_signals_after_hand_back();
}

int TerminalFrontend::event_fd() const { return host_signal_fd(); }

void TerminalFrontend::take_terminal() {
  if (tcgetattr(settings_fd_, &saved_settings_) != 0) {
    throw std::system_error(errno, std::generic_category(), "reading the terminal's settings");
  }
  const termios running = running_settings(saved_settings_, key_fd_ >= 0);
  if (tcsetattr(settings_fd_, TCSANOW, &running) != 0) {
    throw std::system_error(errno, std::generic_category(), "setting the terminal to raw mode");
  }
  invalidate();
  state_ = State::held;
}

// Draws the final screen (or, without a frame, only resets the colours) and restores the
// settings. Uses only `out`, write() and tcsetattr(): safe in a signal handler.
void TerminalFrontend::hand_back(const Frame* frame, TerminalWriter& out) noexcept {
  if (screen_fd_ >= 0) {
    if (frame != nullptr) {
      renderer_.draw_final(*frame, size(), out);
    } else {
      out.put(RESET_AND_SHOW_CURSOR);
    }
    out.flush();
  }
  tcsetattr(settings_fd_, TCSANOW, &saved_settings_);
  state_ = State::handed_back;
}

TerminalSize TerminalFrontend::size() const {
  winsize ws{};
  if (ioctl(screen_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return TerminalSize{};
  return TerminalSize{ws.ws_row, ws.ws_col};
}

void TerminalFrontend::draw(const Frame& frame) {
  if (screen_fd_ < 0 || halted_) return;
  drawing_thread_ = gettid();
  if (screenshots_wanted_.exchange(0) > 0) save_screenshot_of(frame);
  if (frame.text) {
    graphics_.invalidate();
    renderer_.draw_frame(frame, size(), writer_);
  } else {
    const bool sixel = sixel_for_graphics();
    renderer_.invalidate();
    graphics_.draw(frame, size(), sixel, writer_, TerminalGraphics::Clock::now());
  }
  writer_.flush();
  drawing_thread_ = 0;
}

// Asks once, and waits a moment for the key reader to see the reply.
bool TerminalFrontend::sixel_for_graphics() {
  if (key_fd_ < 0) return false;
  if (!attributes_asked_) {
    attributes_asked_ = true;
    writer_.put("\x1b[c");
    writer_.flush();
    for (int waited_ms = 0; waited_ms < DEVICE_ATTRIBUTES_TIMEOUT_MS && sixel_ == Sixel::unknown; ++waited_ms) {
      sleep_ms(1);
    }
  }
  return sixel_ == Sixel::yes;
}

void TerminalFrontend::save_screenshot_of(const Frame& frame) {
  try {
    screenshot_notes_.push_back("Screenshot written to " +
                                save_screenshot(screenshot_dir_, frame, VideoAdapter::character_generator()));
  } catch (const std::exception& e) {
    screenshot_notes_.push_back(e.what());
  }
}

// After the hand-back, where the shell's output goes on.
void TerminalFrontend::report_screenshots() {
  if (screen_fd_ < 0) return;
  for (const std::string& note : screenshot_notes_) {
    writer_.put(note);
    writer_.put("\n");
  }
  screenshot_notes_.clear();
  writer_.flush();
}

void TerminalFrontend::present(const Frame& frame) {
  if (halted_ || state_ == State::stopped) return;
  if (state_ == State::handed_back) take_terminal();
  draw(frame);
}

void TerminalFrontend::finish(const Frame& frame) {
  if (state_ == State::held) {
    if (screenshots_wanted_.exchange(0) > 0) save_screenshot_of(frame);
    if (!frame.text && screen_fd_ >= 0 && !halted_) {
      graphics_.finish(frame, size(), sixel_for_graphics(), writer_);
      writer_.flush();
      tcsetattr(settings_fd_, TCSANOW, &saved_settings_);
      state_ = State::handed_back;
    } else {
      hand_back(&frame, writer_);
    }
    report_screenshots();
  }
  state_ = State::handed_back;
  handle_signals_after_hand_back();
}

void TerminalFrontend::handle_events(const Frame& frame) {
  while (const int signal = take_host_signal()) {
    switch (signal) {
      case SIGWINCH:
        if (state_ == State::held) {
          invalidate();
          draw(frame);
        }
        break;
      case SIGTSTP: stop_for_signal(frame); break;
      case SIGCONT: continue_after_stop(frame); break;
      default: end_for_signal(signal, frame);
    }
  }
}

void TerminalFrontend::end_for_signal(int signal, const Frame& frame) {
  if (state_ == State::held) hand_back(&frame, writer_);
  end_process_for_signal(signal);
}

// The shell gets the terminal as it gave it, with its cursor below the PC's, while the process
// is stopped.
void TerminalFrontend::stop_for_signal(const Frame& frame) {
  if (state_ == State::held) {
    if (screen_fd_ >= 0) {
      renderer_.leave_cursor_after(frame, size(), writer_);
      writer_.flush();
    }
    tcsetattr(settings_fd_, TCSANOW, &saved_settings_);
    state_ = State::stopped;
  }
  stop_process();
}

// Continued in the foreground: the terminal is ours again and the whole screen is drawn. In the
// background the terminal stays the shell's until the process is brought to the foreground
// (reading a key from the background stops it again, and `fg` continues it once more).
void TerminalFrontend::continue_after_stop(const Frame& frame) {
  if (state_ == State::handed_back) return;
  if (state_ == State::stopped) {
    if (tcgetpgrp(settings_fd_) != getpgrp()) return;
    take_terminal();
  }
  invalidate();
  draw(frame);
}

// Signals forwarded before the terminal was handed back, with no one left to draw: they take
// their usual effect.
void TerminalFrontend::handle_signals_after_hand_back() {
  while (const int signal = take_host_signal()) {
    if (signal == SIGTSTP) {
      stop_process();
    } else if (signal != SIGCONT && signal != SIGWINCH) {
      end_process_for_signal(signal);
    }
  }
}

void TerminalFrontend::restore_at_once() noexcept {
  halted_ = true;
  const pid_t self = gettid();
  for (int waited_ms = 0; waited_ms < FAULT_WAIT_MS; ++waited_ms) {
    const pid_t drawing = drawing_thread_.load();
    if (drawing == 0 || drawing == self) break;
    sleep_ms(1);
  }
  if (state_ != State::held) {
    state_ = State::handed_back;
    return;
  }
  if (screen_fd_ >= 0) restore_writer_.put(CANCEL_SEQUENCE);
  hand_back(renderer_.drawn() ? &renderer_.last_frame() : nullptr, restore_writer_);
}

// Waits up to `timeout_ms` (-1: without limit) for bytes from the terminal and decodes them.
void TerminalFrontend::read_bytes(int timeout_ms) {
  // The ending fd wakes a wait when a signal asks the program to end (host_signals.h).
  pollfd fds[2] = {{key_fd_, POLLIN, 0}, {host_ending_fd(), POLLIN, 0}};
  const pollfd& p = fds[0];
  const int ready = ::poll(fds, 2, timeout_ms);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) end_input();  // EINTR: a signal, the display thread's
    return;
  }
  if (ready == 0 || p.revents == 0) return;
  if (p.revents & POLLIN) {
    uint8_t bytes[READ_CHUNK_BYTES];
    const ssize_t n = ::read(key_fd_, bytes, sizeof bytes);
    if (n > 0) {
      decoded_.clear();
      decoder_.feed(std::span(bytes, static_cast<size_t>(n)), decoded_);
      add(decoded_);
      screenshots_wanted_ += decoder_.take_f12_presses();
      if (const auto& attributes = decoder_.device_attributes())
        sixel_ = has_sixel(*attributes) ? Sixel::yes : Sixel::no;
      last_byte_time_ = std::chrono::steady_clock::now();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  }
  end_input();  // the terminal hung up: end of input (0 bytes), EIO, or POLLHUP without data
}

// How long a wait may block before an ESC without more bytes counts as the Esc key (-1: no ESC
// pending, without limit).
int TerminalFrontend::escape_timeout_left_ms() const {
  if (!decoder_.pending()) return -1;
  const auto silent = std::chrono::steady_clock::now() - last_byte_time_;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(ESCAPE_TIMEOUT_MS) - silent);
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

void TerminalFrontend::expire_escape() {
  if (!decoder_.pending()) return;
  const auto silent = std::chrono::steady_clock::now() - last_byte_time_;
  if (!input_ended() && silent < std::chrono::milliseconds(ESCAPE_TIMEOUT_MS)) return;
  decoded_.clear();
  decoder_.flush(decoded_);
  add(decoded_);
}

void TerminalFrontend::read_input(bool wait) {
  if (key_fd_ < 0) {
    end_input();
    return;
  }
  read_bytes(wait ? escape_timeout_left_ms() : 0);
  expire_escape();
}

}  // namespace pc
