#include "platform/cpu/native_signals.h"

#include <asm/prctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <ucontext.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "platform/cpu/native_ldt.h"

namespace pc {

int install_host_signal_handler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  return sigaction(signal, &action, nullptr);
}

}  // namespace pc

namespace pc::native {

namespace {

constexpr std::array TRAP_SIGNALS = {SIGSEGV, SIGILL, SIGFPE, SIGTRAP, SIGBUS};
constexpr size_t ALT_STACK_BYTES = 256 * 1024;

// Process-wide state of the native engine's signal handling, all of it here:
// - the handlers that were installed before ours, written once before ours go in and only read
//   afterwards (a fault that is not ours goes to them);
// - per thread, the frame whose 16-bit code the thread is running and where a trap resumes;
// - per thread, the alternate signal stack the engine gave it and its FS and GS bases.
struct PreviousHandlers {
  std::array<struct sigaction, 65> of_signal{};
};

PreviousHandlers& previous_handlers() {
  static PreviousHandlers handlers;
  return handlers;
}

thread_local Frame* active_frame = nullptr;
thread_local uint64_t active_signal_exit = 0;

class AltStack {
 public:
  AltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= static_cast<size_t>(MINSIGSTKSZ)) return;
    void* p = mmap(nullptr, ALT_STACK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "alternate signal stack");
    stack_t mine{};
    mine.ss_sp = p;
    mine.ss_size = ALT_STACK_BYTES;
    if (sigaltstack(&mine, nullptr) != 0) {
      munmap(p, ALT_STACK_BYTES);
      throw std::system_error(errno, std::generic_category(), "sigaltstack");
    }
    memory_ = p;
  }
  ~AltStack() {
    if (memory_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, ALT_STACK_BYTES);
  }
  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;

 private:
  void* memory_ = nullptr;
};

// A fault that is not ours: hand it on as if our handler were not there.
void pass_on(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = previous_handlers().of_signal[signal];
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  // Default (or ignored, which for a fault would only repeat it forever): with the default
  // action back in place, returning re-executes the faulting instruction, which now meets it; a
  // signal sent by another process is raised again.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  if (info->si_code <= 0 || signal == SIGTRAP) raise(signal);
}

uint16_t current_cs() {
  uint16_t cs;
  asm("mov %%cs, %0" : "=r"(cs));
  return cs;
}

void on_trap(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  greg_t* g = uc->uc_mcontext.gregs;
  const auto csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
  const auto cs = static_cast<uint16_t>(csgsfs);
  Frame* frame = active_frame;
  constexpr greg_t TRAP_FLAG = 0x100;
  if (frame != nullptr && signal == SIGTRAP && cs == current_cs() && (g[REG_EFL] & TRAP_FLAG)) {
    // 16-bit code that set TF itself single-stepped through the return stub into the trampoline:
    // the step belongs to the 16-bit code, which has ended.
    g[REG_EFL] &= ~TRAP_FLAG;
    return;
  }
  if (frame == nullptr || !is_ldt_selector(cs)) {
    pass_on(signal, info, context);
    return;
  }
  GuestRegs& r = frame->guest;
  r.eax = static_cast<uint32_t>(g[REG_RAX]);
  r.ebx = static_cast<uint32_t>(g[REG_RBX]);
  r.ecx = static_cast<uint32_t>(g[REG_RCX]);
  r.edx = static_cast<uint32_t>(g[REG_RDX]);
  r.esi = static_cast<uint32_t>(g[REG_RSI]);
  r.edi = static_cast<uint32_t>(g[REG_RDI]);
  r.ebp = static_cast<uint32_t>(g[REG_RBP]);
  r.esp = static_cast<uint32_t>(g[REG_RSP]);
  r.eip = static_cast<uint32_t>(g[REG_RIP]);
  r.eflags = static_cast<uint32_t>(g[REG_EFL]);
  r.cs = cs;
  r.ss = static_cast<uint16_t>(csgsfs >> 48);
  frame->trap = Trap{signal, info->si_code, static_cast<uint32_t>(g[REG_TRAPNO]), static_cast<uint32_t>(g[REG_ERR])};
  frame->exit = NATIVE_EXIT_SIGNAL;

  // Resume in 64-bit code at the trampoline's exit, on the host stack, with plain flags (no trap
  // flag, direction up). DS and ES are not in the signal frame: they still hold the 16-bit
  // selectors, and the trampoline stores them from there.
  const uint64_t fs_gs = csgsfs & 0x0000FFFFFFFF0000ull;
  g[REG_CSGSFS] = static_cast<greg_t>(current_cs() | fs_gs | (uint64_t{frame->host_ss} << 48));
  g[REG_RIP] = static_cast<greg_t>(active_signal_exit);
  g[REG_RSP] = static_cast<greg_t>(frame->host_rsp);
  g[REG_EFL] = 0x202;
}

void install_trap_handlers() {
  for (int signal : TRAP_SIGNALS) {
    struct sigaction action {};
    action.sa_sigaction = on_trap;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal, &action, &previous_handlers().of_signal[signal]) != 0)
      throw std::system_error(errno, std::generic_category(), "sigaction");
  }
}

ThreadBases read_thread_bases() {
  ThreadBases bases;
  syscall(SYS_arch_prctl, ARCH_GET_FS, &bases.fs_base);
  syscall(SYS_arch_prctl, ARCH_GET_GS, &bases.gs_base);
  return bases;
}

}  // namespace

const ThreadBases& prepare_thread() {
  static std::once_flag installed;
  std::call_once(installed, install_trap_handlers);
  thread_local AltStack alt_stack;
  thread_local const ThreadBases bases = read_thread_bases();
  return bases;
}

ActiveFrame::ActiveFrame(Frame& frame, uint64_t signal_exit)
    : previous_frame_(active_frame), previous_exit_(active_signal_exit) {
  active_frame = &frame;
  active_signal_exit = signal_exit;
}

ActiveFrame::~ActiveFrame() {
  active_frame = previous_frame_;
  active_signal_exit = previous_exit_;
}

}  // namespace pc::native
