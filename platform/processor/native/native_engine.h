// The native engine: 16-bit code runs on the real processor, in 16-bit LDT segments whose bases
// point into the PC's memory.
//
// Each real-mode segment the code uses becomes a selector; the segment registers hold selectors
// while the code runs and real-mode segment numbers again in Regs. The code can copy segment
// registers around (PUSH CS / POP DS, MOV AX,SS / MOV DS,AX, LDS from memory that holds one), and
// a segment number loaded from memory or a register (MOV ES,AX with AX = 0B800h) is carried out
// by the engine when the processor refuses it. Segment arithmetic on a selector (INC AX after
// MOV AX,ES) is the one real-mode habit this cannot follow; such code needs the interpreter.
//
// Everything user mode may not do traps into the engine, which does it as the PC would:
// - INT n: a vector that still points at the PC's service stub calls the InterruptSink; any other
//   vector is entered as the processor does (FLAGS, CS, IP pushed).
// - the service stub's HLT, reached by a jump (a handler chaining to the vector it replaced): the
//   sink is called and the stub's IRET goes on, returning the sink's flags (the timer's stub,
//   which a tick's handler chains to, returns the interrupted code's FLAGS as they were).
// - CLI and STI set the virtual interrupt flag, which Regs.flags carries in and out. PUSHF and
//   POPF do not trap, so 16-bit code reads the processor's IF (always set) there, and a POPF
//   does not set the virtual IF again (an IRET the engine carries out does).
// - processor exceptions go through the vectors: division error 0, invalid opcode 6,
//   coprocessor error 2 (the PC's route), general protection 13, single step 1, INT3 3, INTO 4,
//   BOUND 5.
//   A fault (division error, BOUND, invalid opcode, coprocessor error, protection) pushes the address
//   of the faulting instruction. A fault whose vector is still the PC's stub calls the sink; if
//   the sink leaves CS:IP where it was, the fault would only repeat, and `call` throws
//   NativeFault instead.
// - the timer tick: while vector 8 points anywhere but the PC's stub (or 0000:0000, no handler at
//   all), a host timer ticks 18.2 times a second and each tick is hardware interrupt 8, entered
//   at the instruction it interrupted (a string instruction resumes where it stopped). With IF
//   clear one tick waits, as the interrupt controller holds one request per line, and comes when
//   STI or an IRET sets IF again; the handler itself runs with IF clear. A tick that comes while
//   the sink runs waits for the next 16-bit instruction, and none comes between a load of SS and
//   the instruction after it (MOV SP, as a rule). The vector is looked at when a call starts and after every trap
//   (a DOS call that sets it, or a write to the table followed by any trap); while it is the
//   stub, no timer runs at all. Ticks exist only while a call runs: a tick still waiting when the
//   outermost call returns is dropped.
//
// The x87 belongs to the PC while 16-bit code runs: the engine keeps the PC's coprocessor state
// (control word, stack, status) from one call to the next and the host's never sees it.
//
// Calls nest: a sink may call `call` again from within a service. One engine runs on one thread at
// a time (a call from a second thread meanwhile is refused). Not supported: the trap flag
// (single-stepping from Regs), FS and GS (restored on return, but a trap while 16-bit code holds
// them in FS or GS is not survivable), writes through a CS override, INT 80h (which reaches the
// host kernel's 32-bit system calls instead of a vector).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/memory.h"
#include "platform/processor/engine.h"

namespace pc {

namespace native {
class GuestCpu;
class SegmentTable;
class TickTimer;
class Trampoline;
struct Guest;
struct Trap;
}  // namespace native

// A trap in 16-bit code that the PC cannot give a meaning to.
class NativeFault : public std::runtime_error {
 public:
  NativeFault(const std::string& what, FarPtr where, const std::array<uint8_t, 8>& bytes);
  FarPtr where;                  // CS:IP of the instruction, as real-mode segment:offset
  std::array<uint8_t, 8> bytes;  // the bytes there
};

// Whether the native engine runs on this host, and why not.
struct NativeSupport {
  enum class Status {
    works,        // a call into 16-bit code comes back as it should
    not_allowed,  // a fact of the host: the kernel gives this process no 16-bit segments
    broken,       // the kernel allows them, but setting up the engine or the call failed
  };
  Status status = Status::broken;
  std::string reason;  // empty when it works
};

class NativeEngine : public Engine {
 public:
  NativeEngine(Memory& memory, InterruptSink& sink);
  ~NativeEngine() override;

  // Whether this kernel and processor run 16-bit code natively: modify_ldt accepts 16-bit
  // segments and a call into 16-bit code that traps into the engine (CLI; STI; INC AX; RET) comes
  // back. Tried once per process.
  static const NativeSupport& support();
  static bool available() { return support().status == NativeSupport::Status::works; }

  std::string_view name() const override { return "native"; }
  void call(Regs& regs, uint16_t entry, uint16_t return_ip) override;
  // Makes the segment's LDT descriptors now: a call makes those it lacks itself, two system
  // calls a segment, which would otherwise fall inside the first call that uses it.
  void prepare_segment(uint16_t segment) override;

  // How many LDT descriptors this engine has written: the engine's own work that no call should
  // hold once the PC has prepared the segments the call uses.
  uint64_t descriptors_written() const;

  // Whether the host timer behind the timer tick runs now (only inside `call`, vector 8 hooked).
  bool tick_timer_armed() const;

 private:
  enum class Delivery { trap, fault, hardware };
  static constexpr uint8_t TIMER_VECTOR = 8;

  native::Guest to_guest(const Regs& regs);
  void to_regs(const native::Guest& guest, Regs& regs) const;
  void handle_trap(native::Guest& guest, const native::Trap& trap);
  void handle_protection_fault(native::GuestCpu& cpu);
  // The processor's way into interrupt `vector`, for INT n, a trap or a fault; `return_ip` is
  // the IP the handler returns to. The one place every trap is routed to a vector.
  void deliver_interrupt(native::GuestCpu& cpu, uint8_t vector, uint16_t return_ip, Delivery delivery);
  void service(native::GuestCpu& cpu, uint8_t vector);
  bool is_service_stub(uint8_t vector, FarPtr handler) const;
  // The timer tick (native_ticks.cpp).
  bool timer_vector_hooked() const;
  void follow_timer_vector();
  void open_tick_gate(const native::Guest& guest, bool after_ss_load);
  void take_tick(native::Guest& guest);
  void end_ticks();
  [[noreturn]] void fail(native::GuestCpu& cpu, const std::string& what) const;

  Memory& memory_;
  InterruptSink& sink_;
  std::atomic<std::thread::id> running_on_{};  // the thread inside `call`, if any
  unsigned depth_ = 0;                         // nested calls on that thread
  std::unique_ptr<native::SegmentTable> segments_;
  std::unique_ptr<native::Trampoline> trampoline_;
  std::unique_ptr<native::TickTimer> tick_timer_;  // sends its ticks to trampoline_'s frame
};

}  // namespace pc
