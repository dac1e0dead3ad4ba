// However the process ends, the terminal is left usable: the final screen on it, the colours
// reset, the cursor visible on the line after the PC's cursor and the settings as they were.
//
// While a terminal frontend holds the terminal, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP,
// SIGCONT and SIGWINCH are forwarded: the handler writes the signal's number into a pipe, and
// the display thread, which reads it, handles each in order between two frames (see
// terminal_frontend.h), so none is lost and none lands inside a frame. Once the terminal is
// handed back they take their usual effect at once: the ending ones end the process with
// 128 + the signal, as a shell reports a process killed by it; SIGTSTP stops it, as its default
// action does, so that the shell reports it stopped by SIGTSTP.
//
// While a program runs (`set_program_takes_break`), the first SIGINT, SIGTERM or SIGHUP is its
// break key instead: the key sources type the break key at their next read (`host_ending_fd`
// wakes a read that waits) and the program ends through its break handler, which cleans up
// after itself (a file test deletes its scratch file); the process then ends with 128 + the
// signal. A program still running a second later, or a second such signal, ends the process at
// once.
//
// Whenever the process ends by a signal, the process groups of the programs the PC started (an
// outside program, a printer command) are ended first and waited for, so that nothing it
// started keeps running.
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
#include <sys/types.h>

namespace pc {

// What the handlers need of the frontend that holds the terminal: whether it holds it now (the
// forwarded signals then go to its display thread, see take_host_signal), and the terminal put
// back at once for an exit() or a fault. Both are called from signal handlers and must be
// async-signal-safe. The terminal frontend is the one there is; the handlers know it only as this.
class SignalTerminal {
 public:
  virtual bool holds_terminal() const noexcept = 0;
  virtual void restore_at_once() noexcept = 0;

 protected:
  ~SignalTerminal() = default;
};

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
// `forget_host_signal_target` (its destructor calls it). Without a terminal (null) only the
// ending and stopping signals are handled: there is no terminal to put back.
void install_host_signal_handlers(SignalTerminal* terminal);

// The frontend is going away: the handlers stop using it.
void forget_host_signal_target(const SignalTerminal* terminal);

// The read end of the pipe of forwarded signals (made on the first call), and the next signal
// waiting in it (0: none). For the display thread.
int host_signal_fd();
int take_host_signal();

// Whether the first SIGINT, SIGTERM or SIGHUP is the running program's break key.
void set_program_takes_break(bool takes_break);
// The signal that asked the program to end (0: none), and a descriptor that becomes readable
// then, for key reads to wait on beside their input.
int host_ending_signal();
int host_ending_fd();

// The process group (led by the child `group`) of a program the PC started, ended with the
// process; removed once the PC has waited for it. At most a few at a time.
void add_child_group(pid_t group);
void remove_child_group(pid_t group);
// SIGTERM to the group, SIGKILL to what is left a second later, waiting for its leader and then
// for the rest; removed from the groups. Async-signal-safe.
void end_child_group(pid_t group) noexcept;
// end_child_group for each group. Async-signal-safe.
void end_child_groups() noexcept;
// Ends the process as a shell reports one ended by `signal`, after its child groups. Async-signal-safe.
[[noreturn]] void end_process_for_signal(int signal) noexcept;
// Stops the process as SIGTSTP's default action does. Async-signal-safe.
void stop_process() noexcept;

// A fault outside 16-bit code: restores the terminal and says which signal it was, once.
// Async-signal-safe. The caller then lets the signal end the process.
void report_host_fault(int signal) noexcept;

}  // namespace pc
