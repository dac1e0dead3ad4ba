#include "platform/frontend/host_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/frontend/terminal_frontend.h"

namespace pc {

namespace {

// The process-wide state of the host's signal handling, all of it: which terminal the handlers
// put back, the pipe that carries forwarded signals to the display thread, and whether a fault
// was reported. Written by ordinary code, read by the handlers, hence lock-free atomics.
struct SignalTarget {
  std::atomic<TerminalFrontend*> terminal{nullptr};
  std::atomic<int> pipe_read{-1};
  std::atomic<int> pipe_write{-1};
  std::atomic<bool> fault_reported{false};
};
static_assert(std::atomic<TerminalFrontend*>::is_always_lock_free);
constinit SignalTarget signal_target;

constexpr std::array FORWARDED_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array FAULT_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
constexpr size_t ALT_STACK_BYTES = 64 * 1024;

void write_text(const char* text) {
  const size_t n = std::strlen(text);
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, n);
}

void on_forwarded_signal(int signal) {
  const int saved_errno = errno;
  TerminalFrontend* terminal = signal_target.terminal.load();
  // A break key or a resize meant for an outside program that has the terminal is dropped here,
  // as it arrives: forwarded, it could be handled only after the terminal came back.
  const bool for_the_lender = signal == SIGINT || signal == SIGQUIT || signal == SIGWINCH || signal == SIGCONT;
  if (terminal != nullptr && terminal->terminal_lent() && for_the_lender) {
    errno = saved_errno;
    return;
  }
  if (terminal != nullptr && terminal->holds_terminal()) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(signal_target.pipe_write.load(), &byte, 1);
  } else if (signal == SIGTSTP) {
    kill(getpid(), SIGSTOP);
  } else if (signal != SIGCONT && signal != SIGWINCH) {
    _exit(128 + signal);
  }
  errno = saved_errno;
}

// With the default action back, raising the signal again ends the process by it; a fault's
// instruction, run again when the handler returns, would meet the default action too.
void end_by(int signal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
}

void on_fault(int signal) {
  report_host_fault(signal);
  end_by(signal);
}

void on_exit() {
  if (TerminalFrontend* terminal = signal_target.terminal.load()) terminal->restore_at_once();
}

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
// else. While a handler runs, the other forwarded signals wait, and SIGTTOU is held so that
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
  for (int s : FORWARDED_SIGNALS) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTTOU);
  if (sigaction(signal, &action, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "sigaction");
}

}  // namespace

int host_signal_fd() {
  static std::once_flag made;
  std::call_once(made, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    signal_target.pipe_write = fds[1];
    signal_target.pipe_read = fds[0];
  });
  return signal_target.pipe_read.load();
}

int take_host_signal() {
  const int fd = signal_target.pipe_read.load();
  unsigned char byte = 0;
  if (fd < 0) return 0;
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

HeldHostSignals::HeldHostSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : FORWARDED_SIGNALS) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HeldHostSignals::~HeldHostSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void install_host_signal_handlers(TerminalFrontend* terminal) {
  if (terminal == nullptr) return;  // nothing to put back: the default actions serve
  host_signal_fd();
  ensure_alternate_stack();
  signal_target.terminal = terminal;
  // SA_RESTART: other code's reads and writes must not fail with EINTR on a resize.
  for (int signal : FORWARDED_SIGNALS) install(signal, on_forwarded_signal, SA_RESTART, false);
  for (int signal : FAULT_SIGNALS) install(signal, on_fault, SA_NODEFER, true);
  static const bool exit_handler_registered = std::atexit(on_exit) == 0;
  (void)exit_handler_registered;
}

void forget_host_signal_target(const TerminalFrontend* terminal) {
  TerminalFrontend* expected = const_cast<TerminalFrontend*>(terminal);
  signal_target.terminal.compare_exchange_strong(expected, nullptr);
}

void report_host_fault(int signal) noexcept {
  if (signal_target.fault_reported.exchange(true)) return;
  if (TerminalFrontend* terminal = signal_target.terminal.load()) terminal->restore_at_once();
  write_text("PC fault in host code: SIG");
  write_text(sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : "?");
  write_text(" (");
  write_text(sigdescr_np(signal) != nullptr ? sigdescr_np(signal) : "unknown signal");
  write_text(")\n");
}

}  // namespace pc
