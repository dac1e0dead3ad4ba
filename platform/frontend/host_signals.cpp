#include "platform/frontend/host_signals.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "platform/frontend/terminal_frontend.h"

namespace pc {

namespace {

// The process-wide state of the host's signal handling, all of it: which terminal the handlers
// put back and which adapter holds the screen to leave on it. Written by ordinary code, read by
// the handlers, hence lock-free atomics.
struct SignalTarget {
  std::atomic<TerminalFrontend*> terminal{nullptr};
  std::atomic<const VideoAdapter*> adapter{nullptr};
};
static_assert(std::atomic<TerminalFrontend*>::is_always_lock_free);
constinit SignalTarget signal_target;

constexpr std::array ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t ALT_STACK_BYTES = 64 * 1024;

void restore_terminal() {
  if (TerminalFrontend* terminal = signal_target.terminal.load()) terminal->restore(signal_target.adapter.load());
}

void on_ending_signal(int signal) {
  restore_terminal();
  _exit(128 + signal);
}

// abort() ends the process itself once the handler returns.
void on_abort(int) { restore_terminal(); }

// Nothing to do: being delivered interrupts the frontend's key wait, which then redraws.
void on_window_change(int) {}

void on_exit() { restore_terminal(); }

void ensure_alternate_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  // Kept for the life of the process: a signal may land at any moment until it ends.
  void* memory = mmap(nullptr, ALT_STACK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "alternate signal stack");
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = ALT_STACK_BYTES;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, ALT_STACK_BYTES);
    throw std::system_error(errno, std::generic_category(), "sigaltstack");
  }
}

// Installs `handler` unless the signal is ignored, or (`only_over_default`) handled by someone
// else. While a handler runs, the other handled signals wait, and SIGTTOU is held so that
// restoring the settings from a background process does not stop it.
void install(int signal, void (*handler)(int), int flags, bool only_over_default) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return;
  if (only_over_default && current.sa_handler != SIG_DFL && current.sa_handler != handler) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGWINCH);
  sigaddset(&action.sa_mask, SIGTTOU);
  if (sigaction(signal, &action, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "sigaction");
}

}  // namespace

void install_host_signal_handlers(TerminalFrontend* terminal, const VideoAdapter* adapter) {
  if (terminal == nullptr) return;  // nothing to put back: the default actions serve
  ensure_alternate_stack();
  signal_target.adapter = adapter;
  signal_target.terminal = terminal;
  for (int signal : ENDING_SIGNALS) install(signal, on_ending_signal, 0, false);
  install(SIGABRT, on_abort, 0, true);
  // SA_RESTART: other code's reads and writes must not fail with EINTR on a resize.
  install(SIGWINCH, on_window_change, SA_RESTART, true);
  static const bool exit_handler_registered = std::atexit(on_exit) == 0;
  (void)exit_handler_registered;
}

void forget_host_signal_target(const TerminalFrontend* terminal) {
  TerminalFrontend* expected = const_cast<TerminalFrontend*>(terminal);
  if (signal_target.terminal.compare_exchange_strong(expected, nullptr)) signal_target.adapter = nullptr;
}

}  // namespace pc
