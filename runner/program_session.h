// One program run the way a person runs it: on a pseudo-terminal of its own (80 by 25), its
// answers typed when it shows each question, ended when it takes longer than its time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace runner {

// A question the program asks (words of it, as shown on the screen) and the keys that answer it.
struct Answer {
  std::string prompt;
  std::string keys;
};

struct SessionSpec {
  std::string program;  // the executable's path
  std::vector<std::string> args;
  std::string directory;                 // the program's current directory (its DOS drive C:)
  std::vector<std::string> environment;  // NAME=value pairs added to the runner's own
  std::vector<Answer> answers;
  std::chrono::milliseconds time_limit{600'000};
};

struct SessionResult {
  enum class End { EXITED, SIGNALLED, TIMED_OUT, INTERRUPTED, NOT_STARTED } end = End::NOT_STARTED;
  int exit_code = -1;  // for EXITED
  int signal = 0;      // for SIGNALLED
  std::string error;   // for NOT_STARTED
};

// Runs the program to its end. `stop` (set by a signal handler, say) ends it early as
// INTERRUPTED; `tick` is called about twice a second while it runs.
SessionResult run_session(const SessionSpec& spec, const std::atomic<bool>& stop, const std::function<void()>& tick);

// The screen text with the terminal's control sequences and all blanks taken out, so a prompt
// drawn in pieces (only the cells that changed) still reads as one piece.
std::string visible_text(std::string_view terminal_output);

}  // namespace runner
