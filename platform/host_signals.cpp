#include "platform/host_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace pc {

namespace {

constexpr size_t CHILD_GROUP_SLOTS = 8;

// The process-wide state of the host's signal handling, all of it: which terminal the handlers
// put back, the pipe that carries forwarded signals to the display thread, whether a fault was
// reported, the process groups of the programs the PC started, and the ending that a signal
// asked of the running program, with the pipe that wakes its key reads. Written by ordinary
// code, read by the handlers, hence lock-free atomics.
struct SignalTarget {
  std::atomic<SignalTerminal*> terminal{nullptr};
  std::atomic<int> pipe_read{-1};
  std::atomic<int> pipe_write{-1};
  std::atomic<bool> fault_reported{false};
  std::array<std::atomic<pid_t>, CHILD_GROUP_SLOTS> child_groups{};
  std::atomic<bool> program_takes_break{false};
  std::atomic<int> ending_signal{0};
  std::atomic<int> ending_read{-1};
  std::atomic<int> ending_write{-1};
};
static_assert(std::atomic<SignalTerminal*>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);
constinit SignalTarget signal_target;

constexpr std::array FORWARDED_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
// The signals that end a program as its break key does, while it runs and takes the break.
constexpr std::array BREAK_SIGNALS = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array FAULT_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
constexpr size_t ALT_STACK_BYTES = 64 * 1024;
// How long a program asked to end by a signal has to run its break handler; and how long the
// programs it started have to end after SIGTERM, and then after SIGKILL.
constexpr unsigned ENDING_GRACE_SECONDS = 1;
constexpr int CHILD_TERM_GRACE_MS = 1000;
constexpr int CHILD_KILL_GRACE_MS = 500;

void write_text(const char* text) {
  const size_t n = std::strlen(text);
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, n);
}

void sleep_a_millisecond() {
  const timespec one_ms{0, 1'000'000};
  nanosleep(&one_ms, nullptr);
}

bool is_break_signal(int signal) {
  for (const int s : BREAK_SIGNALS) {
    if (s == signal) return true;
  }
  return false;
}

// The first ending signal while a program runs is its break key: the key reads see it, and the
// program ends through its break handler (a file test deletes its scratch file). A program that
// has not ended within the grace, or a second signal, ends the process at once.
bool asked_program_to_end(int signal) {
  if (!signal_target.program_takes_break.load() || !is_break_signal(signal)) return false;
  int none = 0;
  if (!signal_target.ending_signal.compare_exchange_strong(none, signal)) return false;
  const unsigned char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signal_target.ending_write.load(), &byte, 1);
  alarm(ENDING_GRACE_SECONDS);
  return true;
}

void on_ending_overdue(int) {
  if (SignalTerminal* terminal = signal_target.terminal.load()) terminal->restore_at_once();
  end_process_for_signal(signal_target.ending_signal.load());
}

// Whether every process of the group has ended and been waited for, within `ms`. The PC is the
// reaper of the group's orphans (add_child_group), so all of them are its children in the end.
bool group_ended_within(pid_t group, int ms) {
  for (int waited = 0;; ++waited) {
    while (waitpid(-group, nullptr, WNOHANG) > 0) {
    }
    if (kill(-group, 0) != 0 && errno == ESRCH) return true;
    if (waited >= ms) return false;
    sleep_a_millisecond();
  }
}

void on_forwarded_signal(int signal) {
  const int saved_errno = errno;
  if (asked_program_to_end(signal)) {
    errno = saved_errno;
    return;
  }
  SignalTerminal* terminal = signal_target.terminal.load();
  if (terminal != nullptr && terminal->holds_terminal()) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(signal_target.pipe_write.load(), &byte, 1);
  } else if (signal == SIGTSTP) {
    stop_process();
  } else if (signal != SIGCONT && signal != SIGWINCH) {
    end_process_for_signal(signal);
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
  if (SignalTerminal* terminal = signal_target.terminal.load()) terminal->restore_at_once();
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

int host_ending_fd() {
  static std::once_flag made;
  std::call_once(made, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    signal_target.ending_write = fds[1];
    signal_target.ending_read = fds[0];
  });
  return signal_target.ending_read.load();
}

int host_ending_signal() { return signal_target.ending_signal.load(); }

void set_program_takes_break(bool takes_break) { signal_target.program_takes_break = takes_break; }

void add_child_group(pid_t group) {
  // A process the group's leader leaves behind becomes the PC's child rather than init's, so
  // the PC can wait for it too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (std::atomic<pid_t>& slot : signal_target.child_groups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group)) return;
  }
}

void remove_child_group(pid_t group) {
  for (std::atomic<pid_t>& slot : signal_target.child_groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

// The group stays registered until it has ended, so that a handler that ends the process
// meanwhile ends it too.
void end_child_group(pid_t group) noexcept {
  const int saved_errno = errno;
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);  // a stopped group would never see the SIGTERM
  if (!group_ended_within(group, CHILD_TERM_GRACE_MS)) {
    kill(-group, SIGKILL);
    group_ended_within(group, CHILD_KILL_GRACE_MS);
  }
  remove_child_group(group);
  errno = saved_errno;
}

void end_child_groups() noexcept {
  for (std::atomic<pid_t>& slot : signal_target.child_groups) {
    const pid_t group = slot.load();
    if (group > 0) end_child_group(group);
  }
}

void end_process_for_signal(int signal) noexcept {
  end_child_groups();
  _exit(128 + signal);
}

// SIGTSTP's own default action, so that the shell reports the stop as SIGTSTP's. The kernel
// discards that stop in a process group without a parent in the session to continue it; there
// (the parent in the process's own group or outside the session) SIGSTOP stops it instead.
void stop_process() noexcept {
  const int saved_errno = errno;
  const pid_t parent = getppid();
  const bool parent_can_continue = getpgid(parent) != getpgrp() && getsid(parent) == getsid(0);
  if (!parent_can_continue) {
    kill(getpid(), SIGSTOP);
    errno = saved_errno;
    return;
  }
  struct sigaction default_action {};
  struct sigaction previous {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, &previous);
  sigset_t just_tstp;
  sigset_t mask;
  sigemptyset(&just_tstp);
  sigaddset(&just_tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &just_tstp, &mask);
  raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
  errno = saved_errno;
}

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

void install_host_signal_handlers(SignalTerminal* terminal) {
  host_signal_fd();
  host_ending_fd();
  ensure_alternate_stack();
  signal_target.terminal = terminal;
  install(SIGALRM, on_ending_overdue, 0, false);
  // SA_RESTART: other code's reads and writes must not fail with EINTR on a resize.
  for (int signal : FORWARDED_SIGNALS) install(signal, on_forwarded_signal, SA_RESTART, false);
  if (terminal == nullptr) return;  // no terminal to put back after a fault or at exit()
  for (int signal : FAULT_SIGNALS) install(signal, on_fault, SA_NODEFER, true);
  static const bool exit_handler_registered = std::atexit(on_exit) == 0;
  (void)exit_handler_registered;
}

void forget_host_signal_target(const SignalTerminal* terminal) {
  SignalTerminal* expected = const_cast<SignalTerminal*>(terminal);
  signal_target.terminal.compare_exchange_strong(expected, nullptr);
}

void report_host_fault(int signal) noexcept {
  if (signal_target.fault_reported.exchange(true)) return;
  if (SignalTerminal* terminal = signal_target.terminal.load()) terminal->restore_at_once();
  write_text("PC fault in host code: SIG");
  write_text(sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : "?");
  write_text(" (");
  write_text(sigdescr_np(signal) != nullptr ? sigdescr_np(signal) : "unknown signal");
  write_text(")\n");
}

}  // namespace pc
