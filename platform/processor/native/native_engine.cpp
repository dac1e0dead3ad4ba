#include "platform/processor/native/native_engine.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/processor/native/native_guest.h"
#include "platform/processor/native/native_ldt.h"
#include "platform/processor/native/native_signals.h"
#include "platform/processor/native/native_tick_timer.h"
#include "platform/processor/native/native_trampoline.h"

namespace pc {

namespace {

// The routine returns (near) to cs:return_ip, where this stub far-jumps back into the
// trampoline: 66 EA off32 sel16, JMP FAR with a 32-bit offset. The bytes it covers are put back
// when the call ends, however it ends.
class ReturnStub {
 public:
  static constexpr size_t SIZE = 8;

  ReturnStub(Memory& memory, uint32_t linear, uint32_t offset, uint16_t selector) : memory_(memory), linear_(linear) {
    std::memcpy(saved_, memory.at(linear), SIZE);
    uint8_t stub[SIZE] = {0x66, 0xEA};
    std::memcpy(stub + 2, &offset, 4);
    std::memcpy(stub + 6, &selector, 2);
    std::memcpy(memory.at(linear), stub, SIZE);
  }
  ~ReturnStub() { std::memcpy(memory_.at(linear_), saved_, SIZE); }
  ReturnStub(const ReturnStub&) = delete;
  ReturnStub& operator=(const ReturnStub&) = delete;

 private:
  Memory& memory_;
  uint32_t linear_;
  uint8_t saved_[SIZE];
};

// Claims the engine for the calling thread for the length of a call (nested calls included).
class ThreadClaim {
 public:
  ThreadClaim(std::atomic<std::thread::id>& owner, unsigned& depth) : owner_(owner), depth_(depth) {
    std::thread::id expected{};
    const std::thread::id me = std::this_thread::get_id();
    if (!owner.compare_exchange_strong(expected, me) && expected != me)
      throw std::logic_error("native engine: called from a second thread while a call runs");
    ++depth_;
  }
  ~ThreadClaim() {
    if (--depth_ == 0) owner_ = std::thread::id{};
  }
  ThreadClaim(const ThreadClaim&) = delete;
  ThreadClaim& operator=(const ThreadClaim&) = delete;

 private:
  std::atomic<std::thread::id>& owner_;
  unsigned& depth_;
};

// Runs `end` when the outermost call ends, however it ends (a nested call's end changes nothing).
template <typename End>
class OutermostCallEnd {
 public:
  OutermostCallEnd(const unsigned& depth, End end) : depth_(depth), end_(end) {}
  ~OutermostCallEnd() {
    if (depth_ == 1) end_();
  }
  OutermostCallEnd(const OutermostCallEnd&) = delete;
  OutermostCallEnd& operator=(const OutermostCallEnd&) = delete;

 private:
  const unsigned& depth_;
  End end_;
};

class NoServices : public InterruptSink {
 public:
  void service_interrupt(uint8_t, Regs&) override {}
};

// One round trip through CLI; STI; INC AX; RET, the least the PC relies on: plain 16-bit code,
// and two traps that the engine carries out. Answers what went wrong, or nothing.
//
// It runs once per process, before any program, so the first trap's own costs (the pages of the
// alternate signal stack and of the trap path, first touched) are paid here and not inside the
// first call of a program that traps.
std::optional<std::string> round_trip_fault() {
  Memory memory;
  NoServices sink;
  NativeEngine engine(memory, sink);
  Regs regs;
  regs.cs = 0x1000;
  regs.ss = 0x2000;
  regs.sp = 0x0100;
  regs.ax = 0x1234;
  const uint8_t routine[] = {0xFA, 0xFB, 0x40, 0xC3};
  memory.write_bytes(Memory::linear(0x1000, 0), routine);
  engine.call(regs, 0x0000, 0x0010);
  const bool interrupts_enabled = (regs.flags & flag::IF) != 0;
  if (regs.ax == 0x1235 && regs.sp == 0x0100 && regs.ip == 0x0010 && interrupts_enabled) return std::nullopt;
  char found[128];
  std::snprintf(found, sizeof found,
                "CLI; STI; INC AX; RET came back with AX %04X, SP %04X, IP %04X, IF %d (expected 1235, 0100, 0010, 1)",
                regs.ax, regs.sp, regs.ip, interrupts_enabled ? 1 : 0);
  return found;
}

}  // namespace

NativeFault::NativeFault(const std::string& what, FarPtr where, const std::array<uint8_t, 8>& bytes)
    : std::runtime_error(what), where(where), bytes(bytes) {}

NativeEngine::NativeEngine(Memory& memory, InterruptSink& sink)
    : memory_(memory),
      sink_(sink),
      segments_(
          std::make_unique<native::SegmentTable>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory.base())))),
      trampoline_(std::make_unique<native::Trampoline>()),
      tick_timer_(std::make_unique<native::TickTimer>(trampoline_->frame())) {
  if (reinterpret_cast<uintptr_t>(memory.base()) + Memory::SIZE > 0xFFFFFFFFu)
    throw std::logic_error("native engine: the PC's memory must lie below 4 GB");
}

NativeEngine::~NativeEngine() = default;

const NativeSupport& NativeEngine::support() {
  using Status = NativeSupport::Status;
  static const NativeSupport answer = []() -> NativeSupport {
    try {
      if (std::optional<std::string> refusal = native::ldt_refusal()) return {Status::not_allowed, *refusal};
      if (std::optional<std::string> fault = round_trip_fault()) return {Status::broken, *fault};
      return {Status::works, {}};
    } catch (const std::exception& e) {
      return {Status::broken, e.what()};
    }
  }();
  return answer;
}

void NativeEngine::call(Regs& regs, uint16_t entry, uint16_t return_ip) {
  const ThreadClaim claim(running_on_, depth_);
  const OutermostCallEnd ticks_end(depth_, [this] { end_ticks(); });
  const native::ThreadBases& bases = native::prepare_thread();
  native::Guest guest = to_guest(regs);
  native::GuestCpu cpu(guest, *segments_, memory_);
  ReturnStub stub(memory_, Memory::linear(regs.cs, return_ip), trampoline_->return_offset(),
                  trampoline_->host_code_selector());
  cpu.push16(return_ip);
  cpu.set_ip(entry);

  native::ActiveFrame active(trampoline_->frame(), trampoline_->exits());
  try {
    follow_timer_vector();
    bool after_ss_load = false;
    for (;;) {
      open_tick_gate(guest, after_ss_load);
      trampoline_->run(guest.regs, bases.fs_base, bases.gs_base);
      const uint32_t exit = trampoline_->frame().exit;
      if (exit == NATIVE_EXIT_RETURNED) break;
      const uint16_t ss = guest.regs.ss;
      if (exit == NATIVE_EXIT_TICK) {
        take_tick(guest);
      } else {
        const native::Trap trap = trampoline_->frame().trap;
        handle_trap(guest, trap);
      }
      after_ss_load = guest.regs.ss != ss;
      follow_timer_vector();
    }
  } catch (...) {
    to_regs(guest, regs);  // as they were where the call ended
    throw;
  }
  // The stub's far jump leaves CS and IP behind in 16-bit code: it ran at cs:return_ip.
  guest.regs.cs = segments_->selector(regs.cs, native::SegmentKind::code);
  cpu.set_ip(return_ip);
  to_regs(guest, regs);
}

void NativeEngine::prepare_segment(uint16_t segment) { segments_->prepare(segment); }

uint64_t NativeEngine::descriptors_written() const { return segments_->descriptors_written(); }

native::Guest NativeEngine::to_guest(const Regs& regs) {
  native::Guest guest;
  native::GuestRegs& g = guest.regs;
  g.eax = regs.ax;
  g.ebx = regs.bx;
  g.ecx = regs.cx;
  g.edx = regs.dx;
  g.esi = regs.si;
  g.edi = regs.di;
  g.ebp = regs.bp;
  g.esp = regs.sp;
  g.eip = regs.ip;
  g.cs = segments_->selector(regs.cs, native::SegmentKind::code);
  g.ds = segments_->selector(regs.ds, native::SegmentKind::data);
  g.es = segments_->selector(regs.es, native::SegmentKind::data);
  g.ss = segments_->selector(regs.ss, native::SegmentKind::data);
  g.eflags = 0;
  native::set_flags(guest, regs.flags);
  return guest;
}

void NativeEngine::to_regs(const native::Guest& guest, Regs& regs) const {
  const native::GuestRegs& g = guest.regs;
  const auto segment = [&](uint16_t value) { return segments_->segment_of(value).value_or(value); };
  regs.ax = static_cast<uint16_t>(g.eax);
  regs.bx = static_cast<uint16_t>(g.ebx);
  regs.cx = static_cast<uint16_t>(g.ecx);
  regs.dx = static_cast<uint16_t>(g.edx);
  regs.si = static_cast<uint16_t>(g.esi);
  regs.di = static_cast<uint16_t>(g.edi);
  regs.bp = static_cast<uint16_t>(g.ebp);
  regs.sp = static_cast<uint16_t>(g.esp);
  regs.ip = static_cast<uint16_t>(g.eip);
  regs.cs = segment(g.cs);
  regs.ds = segment(g.ds);
  regs.es = segment(g.es);
  regs.ss = segment(g.ss);
  regs.flags = native::flags_of(guest);
}

}  // namespace pc
