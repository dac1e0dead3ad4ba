// The terminal frontend: the PC's text screen drawn on the terminal the program runs in, and the
// keys typed there.
//
// One object owns the terminal. While it runs, the terminal is in raw mode (no echo, no line
// editing, no signals from the keyboard, so Ctrl-C arrives as the PC's break key); output
// processing is left as it was. At the end the final screen stays on the terminal with the
// colours reset, the cursor visible on the line below it, and the terminal's settings as they
// were before: `finish` does that on a normal end, the destructor (without the final drawing) if
// the frontend goes away unfinished, and `restore` for the host's signal and exit handlers.
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/video_adapter.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/key_decoder.h"
#include "platform/frontend/terminal_image.h"
#include "platform/frontend/terminal_renderer.h"
#include "platform/frontend/terminal_writer.h"

namespace pc {

class TerminalFrontend : public Frontend, public KeySource {
 public:
  // How long the terminal may stay silent after an ESC before the ESC counts as the Esc key
  // rather than the start of a key's escape sequence.
  static constexpr int ESCAPE_TIMEOUT_MS = 100;

  // True when `fd` is a terminal whose settings can be read (and so restored).
  static bool usable(int fd);

  // Draws on the terminal `screen_fd` and reads keys from the terminal `key_fd`, normally the
  // same one (0 and 1). With `key_fd` -1 (keys come from elsewhere, such as a redirected standard
  // input) only echo is turned off, so Ctrl-C on the terminal still sends SIGINT. Throws
  // std::system_error when the terminal's settings cannot be read or changed.
  TerminalFrontend(int key_fd, int screen_fd);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  void present(const VideoAdapter& adapter) override;
  void finish(const VideoAdapter& adapter) override;
  // Another program has drawn on the terminal (a child run on it): the next frame clears it and
  // draws everything rather than only what changed.
  void invalidate() { renderer_.invalidate(); }

  // Keys: one key moves into the buffer per call, the rest wait here, so nothing typed ahead is
  // lost to the BIOS buffer's 15 places. `wait` returns false only once the terminal hangs up.
  void poll(Keyboard& keyboard) override;
  bool wait(Keyboard& keyboard) override;

  // If the terminal is still in this frontend's hands: draws the final screen from `adapter`
  // (when not null), resets the colours, shows the cursor below the picture and restores the
  // terminal's settings. Async-signal-safe (it uses only buffers set aside for it); does nothing
  // once the terminal is handed back.
  void restore(const VideoAdapter* adapter) noexcept;

 private:
  void take_terminal();
  TerminalSize size() const;
  bool read_input(int timeout_ms);
  void expire_escape();
  void deliver_key(Keyboard& keyboard);

  int key_fd_;
  int screen_fd_;
  int settings_fd_;  // the terminal whose settings this frontend changes
  bool keys_from_terminal_;
  termios saved_settings_{};
  std::atomic<bool> active_{false};
  std::atomic<bool> drawn_{false};

  TerminalRenderer renderer_;
  TerminalImage image_;
  TerminalWriter writer_;
  const VideoAdapter* last_adapter_ = nullptr;

  KeyDecoder decoder_;
  std::vector<Key> decoded_;
  std::deque<Key> keys_;
  std::chrono::steady_clock::time_point last_byte_time_;
  bool hung_up_ = false;

  // Set aside for `restore`, which may interrupt a frame half drawn.
  TerminalImage restore_image_;
  TerminalWriter restore_writer_;
};

// The keys of a TerminalFrontend, for a machine that owns its frontend and its key source
// separately. It must not outlive the frontend.
class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(TerminalFrontend& terminal) : terminal_(terminal) {}
  void poll(Keyboard& keyboard) override { terminal_.poll(keyboard); }
  bool wait(Keyboard& keyboard) override { return terminal_.wait(keyboard); }

 private:
  TerminalFrontend& terminal_;
};

}  // namespace pc
