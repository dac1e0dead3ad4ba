// However the process ends, the terminal is left usable: the final screen on it, the colours
// reset, the cursor visible on the line after the PC's cursor and the settings as they were.
//
// While a terminal frontend holds the terminal, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP,
// SIGCONT and SIGWINCH are forwarded: the handler writes the signal's number into a pipe, and
// the display thread, which reads it, handles each in order between two frames (see
// terminal_frontend.h), so none is lost and none lands inside a frame. Once the terminal is
// handed back they take their usual effect at once: the ending ones end the process with
// 128 + the signal, as a shell reports a process killed by it; SIGTSTP stops it.
//
// A fault of the host's own code (SIGSEGV, SIGBUS, SIGFPE) and SIGABRT (an uncaught exception, a
// failed assertion) restore the terminal in the handler, say what happened on standard error,
// and end the process by the signal. A fault handler that is there already (the native engine's,
// which takes the faults of 16-bit code) stays; it calls `report_host_fault` for the faults that
// are not its own. A normal exit() restores the terminal from an exit handler. A signal that was
// ignored when the handlers went in (nohup, a background job) stays ignored.
//
// The handlers are installed with SA_ONSTACK, because 16-bit code may be running on its own
// stack when a signal lands, and an alternate signal stack is set up if the thread has none.
#pragma once

#include <signal.h>

namespace pc {

class TerminalFrontend;

// Holds back the forwarded signals while it lives: made before the frontend takes the terminal
// and ended once the handlers are installed, so that a signal in between waits for them instead
// of ending the process by its default action with the terminal left raw.
class HeldHostSignals {
 public:
  HeldHostSignals();
  ~HeldHostSignals();
  HeldHostSignals(const HeldHostSignals&) = delete;
  HeldHostSignals& operator=(const HeldHostSignals&) = delete;

 private:
  sigset_t previous_;
};

// Installs the handlers (again, if called again) for `terminal`, which must stay alive until
// `forget_host_signal_target` (its destructor calls it). Without a terminal (null) nothing is
// installed: the signals' default actions leave nothing behind.
void install_host_signal_handlers(TerminalFrontend* terminal);

// The frontend is going away: the handlers stop using it.
void forget_host_signal_target(const TerminalFrontend* terminal);

// The read end of the pipe of forwarded signals (made on the first call), and the next signal
// waiting in it (0: none). For the display thread.
int host_signal_fd();
int take_host_signal();

// A fault outside 16-bit code: restores the terminal and says which signal it was, once.
// Async-signal-safe. The caller then lets the signal end the process.
void report_host_fault(int signal) noexcept;

}  // namespace pc
