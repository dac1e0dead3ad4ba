// The terminal frontend: the PC's text screen drawn on the terminal the program runs in, and the
// keys typed there.
//
// One object owns the terminal. While it holds it, the terminal is in raw mode (no echo, no line
// editing, no signals from the keyboard, so Ctrl-C arrives as the PC's break key); output
// processing is left as it was. It may own only the keys (standard output redirected: nothing
// is drawn) or only the screen (standard input redirected: only echo is turned off).
//
// It hands the terminal back with the final screen on it, the colours reset, the cursor visible
// on the line after the PC's cursor and the settings as they were: `finish` on a normal end, the
// destructor if it goes away unfinished, the host's signal handlers otherwise (host_signals.h).
// The display thread handles the signals that the handlers forward: a resize redraws, a stop
// (SIGTSTP) hands the terminal back and stops the process, SIGCONT takes it again and redraws,
// SIGINT, SIGTERM, SIGHUP and SIGQUIT hand it back and end the process with 128 + the signal
// (while a program runs, the first SIGINT, SIGTERM or SIGHUP is its break key instead).
//
// A graphics frame is drawn as sixels where the terminal has them, else as half blocks with a
// PNG of the exact picture (terminal_graphics.h). The first graphics frame asks the terminal
// for its primary device attributes (ESC [ c); the reply comes in among the keys, which the key
// reader picks it out of, and the frame waits for it at most DEVICE_ATTRIBUTES_TIMEOUT_MS (a
// terminal that never answers gets half blocks; a reply that comes later switches to sixels).
// F12 writes the screen as a PNG into the screenshot directory; the files written are listed
// after the terminal is handed back.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/frontend/keys/key_decoder.h"
#include "platform/frontend/keys/read_ahead_keys.h"
#include "platform/frontend/terminal/terminal_graphics.h"
#include "platform/frontend/terminal/terminal_renderer.h"
#include "platform/frontend/terminal/terminal_writer.h"
#include "platform/host_signals.h"

namespace pc {

class TerminalFrontend final : public Frontend, public ReadAheadKeys, public SignalTerminal {
 public:
  // How long the terminal may stay silent after an ESC before the ESC counts as the Esc key
  // rather than the start of a key's escape sequence.
  static constexpr int ESCAPE_TIMEOUT_MS = 100;
  static constexpr int FRAMES_PER_SECOND = 60;
  static constexpr int DEVICE_ATTRIBUTES_TIMEOUT_MS = 100;

  // True when `fd` is a terminal whose settings can be read (and so restored).
  static bool usable(int fd);

  // Draws on the terminal `screen_fd` and reads keys from the terminal `key_fd`, normally the
  // same one (0 and 1). Either may be -1: no keys (only echo is turned off, so Ctrl-C on the
  // terminal still sends SIGINT) or no screen. Throws std::system_error when the terminal's
  // settings cannot be read or changed. F12 and the PNG of a graphics screen without sixels
  // go into `screenshot_dir`.
  TerminalFrontend(int key_fd, int screen_fd, std::string screenshot_dir = ".");
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  void present(const Frame& frame) override;
  void finish(const Frame& frame) override;
  int frames_per_second() const override { return screen_fd_ >= 0 ? FRAMES_PER_SECOND : 0; }
  int event_fd() const override;
  void handle_events(const Frame& frame) override;
  // Another program has drawn on the terminal (a child run on it): the next frame clears it and
  // draws everything rather than only what changed.
  void invalidate() {
    renderer_.invalidate();
    graphics_.invalidate();
  }

  // Keys (read_ahead_keys.h): the input ends when the terminal hangs up, and at once for a
  // frontend without keys.

  // Whether the terminal is this frontend's (held, or handed back only while the process is
  // stopped): the host's signal handlers then forward signals to the display thread.
  bool holds_terminal() const noexcept override { return state_.load() != State::handed_back; }

  // For an exit() or a fault of the host's code, which do not wait for the display thread: hands
  // the terminal back with the last frame drawn on it, and draws no more. Async-signal-safe;
  // waits a moment for a frame that another thread is drawing.
  void restore_at_once() noexcept override;

 private:
  enum class State { held, stopped, handed_back };

  void take_terminal();
  void hand_back(const Frame* frame, TerminalWriter& out) noexcept;
  void draw(const Frame& frame);
  [[noreturn]] void end_for_signal(int signal, const Frame& frame);
  void stop_for_signal(const Frame& frame);
  void continue_after_stop(const Frame& frame);
  void handle_signals_after_hand_back();
  TerminalSize size() const;
  void read_input(bool wait) override;
  void read_bytes(int timeout_ms);
  int escape_timeout_left_ms() const;
  void expire_escape();
  bool sixel_for_graphics();
  void save_screenshot_of(const Frame& frame);
  void report_screenshots();

  int key_fd_;
  int screen_fd_;
  int settings_fd_;  // the terminal whose settings this frontend changes
  termios saved_settings_{};
  std::atomic<State> state_{State::handed_back};
  std::atomic<bool> halted_{false};  // after a fault: nothing more is drawn
  std::atomic<pid_t> drawing_thread_{0};

  TerminalRenderer renderer_;
  TerminalWriter writer_;

  // Graphics and screenshots (the display thread's), with what the key reader learns.
  enum class Sixel { unknown, yes, no };
  std::atomic<Sixel> sixel_{Sixel::unknown};
  std::atomic<int> screenshots_wanted_{0};
  bool attributes_asked_ = false;
  std::string screenshot_dir_;
  TerminalGraphics graphics_;
  std::vector<std::string> screenshot_notes_;

  KeyDecoder decoder_;
  std::vector<Key> decoded_;
  std::chrono::steady_clock::time_point last_byte_time_;

  // Set aside for `restore_at_once`, which may interrupt a frame half drawn.
  TerminalWriter restore_writer_;
};

}  // namespace pc
