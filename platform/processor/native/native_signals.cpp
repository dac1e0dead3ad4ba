#include "platform/processor/native/native_signals.h"

#include <asm/prctl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/host_signals.h"
#include "platform/processor/native/native_ldt.h"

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
// - the frames of the tick timers, by the slot number their signals carry (TickSlot).
struct PreviousHandlers {
  std::array<struct sigaction, 65> of_signal{};
};

PreviousHandlers& previous_handlers() {
  static PreviousHandlers handlers;
  return handlers;
}

thread_local Frame* active_frame = nullptr;
thread_local const TrampolineExits* active_exits = nullptr;

// Real-time signals are queued once per timer and carry the timer's value, which names the slot;
// the C library keeps signals below SIGRTMIN for itself, and this stays a few above it.
constexpr int TICK_SIGNAL_ABOVE_RTMIN = 4;

constexpr size_t TICK_SLOTS = 64;
std::array<std::atomic<Frame*>, TICK_SLOTS> tick_frames{};

// The value a tick timer's signal carries: a tag that other timers' values are unlikely to have,
// and the slot.
constexpr int TICK_VALUE_TAG = 0x71C00000;
constexpr int TICK_VALUE_SLOT = 0xFFFF;

bool is_tick_value(int value) {
  return (value & ~TICK_VALUE_SLOT) == TICK_VALUE_TAG && static_cast<size_t>(value & TICK_VALUE_SLOT) < TICK_SLOTS;
}
Frame* tick_frame(int value) {
  return tick_frames[static_cast<size_t>(value & TICK_VALUE_SLOT)].load(std::memory_order_acquire);
}

class AltStack {
 public:
  AltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= static_cast<size_t>(MINSIGSTKSZ))
      return;
    // Populated now: the kernel writes each signal frame at its top, and a page there still to be
    // touched would fault inside the first trap of 16-bit code, which may be timed.
    void* p = mmap(nullptr, ALT_STACK_BYTES, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_POPULATE, -1, 0);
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
  report_host_fault(signal);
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

// The 16-bit registers the kernel saved for the signal, into the frame.
void copy_guest_registers(Frame& frame, const greg_t* g) {
  const auto csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
  GuestRegs& r = frame.guest;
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
  r.cs = static_cast<uint16_t>(csgsfs);
  r.ss = static_cast<uint16_t>(csgsfs >> 48);
}

// Resume in 64-bit code at the trampoline's exit, on the host stack, with plain flags (no trap
// flag, direction up). DS and ES are not in the signal frame: they still hold the 16-bit
// selectors, and the trampoline stores them from there.
void resume_at_signal_exit(const Frame& frame, greg_t* g) {
  const auto csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
  const uint64_t fs_gs = csgsfs & 0x0000FFFFFFFF0000ull;
  g[REG_CSGSFS] = static_cast<greg_t>(current_cs() | fs_gs | (uint64_t{frame.host_ss} << 48));
  g[REG_RIP] = static_cast<greg_t>(active_exits->signal_exit);
  g[REG_RSP] = static_cast<greg_t>(frame.host_rsp);
  g[REG_EFL] = 0x202;
}

void on_trap(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  greg_t* g = uc->uc_mcontext.gregs;
  const auto cs = static_cast<uint16_t>(g[REG_CSGSFS]);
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
  copy_guest_registers(*frame, g);
  frame->trap = Trap{signal, info->si_code, static_cast<uint32_t>(g[REG_TRAPNO]), static_cast<uint32_t>(g[REG_ERR])};
  frame->exit = NATIVE_EXIT_SIGNAL;
  resume_at_signal_exit(*frame, g);
}

// A tick of the timer whose slot names `frame`. The tick is always marked; whether it also
// interrupts depends on where the thread is:
// - in the 16-bit code of that frame, with the gate accepting: out of it, as a trap, unless the
//   code is still at the instruction after a load of SS;
// - in the trampoline between its tick check and the jump into 16-bit code, with the gate open:
//   on to the tick exit, as if the check had seen the mark;
// - anywhere else (a service, another engine's code, 16-bit code with IF clear): the mark waits.
void on_tick(int signal, siginfo_t* info, void* context) {
  if (info->si_code != SI_TIMER || !is_tick_value(info->si_value.sival_int)) {
    pass_on(signal, info, context);
    return;
  }
  // An empty slot: a tick the kernel had queued before its timer was deleted.
  Frame* frame = tick_frame(info->si_value.sival_int);
  if (frame == nullptr) return;
  frame->tick.pending = 1;
  if (frame != active_frame || !frame->tick.accepting) return;
  greg_t* g = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const auto cs = static_cast<uint16_t>(g[REG_CSGSFS]);
  const auto rip = static_cast<uint64_t>(g[REG_RIP]);
  if (is_ldt_selector(cs)) {
    if (static_cast<uint32_t>(rip) == frame->tick.shadow_eip) return;
    copy_guest_registers(*frame, g);
    frame->exit = NATIVE_EXIT_TICK;
    resume_at_signal_exit(*frame, g);
  } else if (frame->tick.open && rip >= active_exits->tick_window_begin && rip < active_exits->tick_window_end) {
    g[REG_RIP] = static_cast<greg_t>(active_exits->tick_exit);
  }
}

void install(int signal, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | flags;
  sigemptyset(&action.sa_mask);
  if (sigaction(signal, &action, &previous_handlers().of_signal[signal]) != 0)
    throw std::system_error(errno, std::generic_category(), "sigaction");
}

void install_handlers() {
  for (int signal : TRAP_SIGNALS) install(signal, on_trap, 0);
  install(tick_signal(), on_tick, SA_RESTART);
}

void unblock_tick_signal() {
  sigset_t tick;
  sigemptyset(&tick);
  sigaddset(&tick, tick_signal());
  pthread_sigmask(SIG_UNBLOCK, &tick, nullptr);
}

ThreadBases read_thread_bases() {
  ThreadBases bases;
  syscall(SYS_arch_prctl, ARCH_GET_FS, &bases.fs_base);
  syscall(SYS_arch_prctl, ARCH_GET_GS, &bases.gs_base);
  return bases;
}

}  // namespace

TickSlot::TickSlot(Frame& frame) : value_(0) {
  for (size_t slot = 0; slot < TICK_SLOTS; ++slot) {
    Frame* expected = nullptr;
    if (tick_frames[slot].compare_exchange_strong(expected, &frame, std::memory_order_acq_rel)) {
      value_ = TICK_VALUE_TAG | static_cast<int>(slot);
      return;
    }
  }
  throw std::runtime_error("native engine: more tick timers than slots for them");
}

TickSlot::~TickSlot() {
  tick_frames[static_cast<size_t>(value_ & TICK_VALUE_SLOT)].store(nullptr, std::memory_order_release);
}

int tick_signal() {
  static const int signal = SIGRTMIN + TICK_SIGNAL_ABOVE_RTMIN;
  return signal;
}

const ThreadBases& prepare_thread() {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
  thread_local AltStack alt_stack;
  thread_local const ThreadBases bases = [] {
    unblock_tick_signal();
    return read_thread_bases();
  }();
  return bases;
}

ActiveFrame::ActiveFrame(Frame& frame, const TrampolineExits& exits)
    : previous_frame_(active_frame), previous_exits_(active_exits) {
  active_frame = &frame;
  active_exits = &exits;
}

ActiveFrame::~ActiveFrame() {
  active_frame = previous_frame_;
  active_exits = previous_exits_;
}

}  // namespace pc::native
