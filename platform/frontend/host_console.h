// The host's console: which frontend shows the screen and where the keys come from, from the
// `frontend` setting and what the standard streams are.
//
// - The screen is drawn on standard output when it is a terminal (`auto`) or when asked
//   (`terminal`); otherwise the programs' text goes to it as plain text.
// - Keys are read from standard input when it is a terminal, raw and unechoed whatever standard
//   output is, so `zorab20 > file` answers each key as it is pressed; otherwise standard input
//   is read as typed answers (StdinKeys). `none` leaves the terminal alone altogether (batch
//   runs, benchmarks, and a child program, whose parent holds the terminal).
// - `window` opens a window that shows the screen and takes the keys, and leaves the terminal
//   alone; with no display to open it on, the program does not start.
// One TerminalFrontend holds whichever of the two is a terminal and gives its settings back on
// every way out.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/devices/keyboard.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/frontend_kind.h"

namespace pc {

class TerminalFrontend;

struct HostConsole {
  std::unique_ptr<Frontend> frontend;
  std::unique_ptr<KeySource> keys;
  TerminalFrontend* terminal = nullptr;  // owned by `frontend`; null when no stream is a terminal
  // Standard output when it is not a terminal: DOS's writes to handles 1 and 2 go there. -1: none.
  int redirected_stdout_fd = -1;
};

// `screenshot_dir`: where the window's and the terminal's F12 writes the screen as a PNG.
HostConsole host_console(FrontendKind kind, int stdin_fd = STDIN_FILENO, int stdout_fd = STDOUT_FILENO,
                         const std::string& screenshot_dir = ".");

}  // namespace pc
