// Entering interrupts, the PC's service stubs, IRET and HLT.
//
// INT n, INT 3, INTO, the processor's own exceptions and hardware interrupts all enter through
// `interrupt`. A vector that still points at its stub (BIOS_SEGMENT:4n) is the PC's service:
// the sink runs it at once on the current registers. Any other vector is entered as the
// processor does: FLAGS, CS and IP pushed, IF and TF cleared.
#include <stdexcept>

#include "platform/cpu/interpreter_core.h"

namespace pc {

namespace {

// The stubs, four bytes per vector, fill the first 1 KB of the BIOS segment.
constexpr uint32_t STUBS_BEGIN = uint32_t{BIOS_SEGMENT} << 4;
constexpr uint32_t STUBS_END = STUBS_BEGIN + 4 * 256;

// How long a processor that can never be woken may idle before it is reported as hung.
constexpr uint64_t HUNG_AFTER_STEPS = uint64_t{1} << 36;

}  // namespace

void InterpreterCore::interrupt(uint8_t vector, uint16_t return_ip) {
  const uint16_t entry = static_cast<uint16_t>(4 * vector);
  const uint16_t offset = read16(0, entry);
  const uint16_t segment = read16(0, static_cast<uint16_t>(entry + 2));
  if (segment == BIOS_SEGMENT && offset == entry) {
    ip_ = return_ip;
    service(vector);
    return;
  }
  push16(flags_);
  push16(sreg_[CS]);
  push16(return_ip);
  flags_ &= static_cast<uint16_t>(~(flag::IF | flag::TF));
  jump_far(segment, offset);
}

// The sink sees and may change every register; a C++ exception it throws leaves through `call`.
void InterpreterCore::service(uint8_t vector) {
  Regs r = registers();
  sink_.service_interrupt(vector, r);
  set_registers(r);
}

void InterpreterCore::iret() {
  const uint16_t offset = pop16();
  const uint16_t segment = pop16();
  const uint16_t flags = pop16();
  jump_far(segment, offset);
  set_flags(flags);
}

// HLT in a service stub: the sink services the vector in the byte after it, then the stub's IRET
// returns. A handler reaches a stub by chaining (a far jump or PUSHF and far call), so the IRET
// pops the flags of the original INT; the service's status flags are written into them, as a
// BIOS handler returns its flags with RETF 2.
//
// HLT anywhere else waits for a hardware interrupt.
void InterpreterCore::halt() {
  const uint32_t at = cs_base_ + static_cast<uint16_t>(ip_ - 1);
  if (at < STUBS_BEGIN || at >= STUBS_END) {
    idle_until_interrupt(ip_);
    return;
  }
  const uint8_t vector = fetch8();
  const uint16_t cs = sreg_[CS];
  const uint16_t ip = ip_;
  service(vector);
  if (sreg_[CS] != cs || ip_ != ip) return;
  const uint32_t ss = segment_base(SS);
  const auto saved_flags_at = static_cast<uint16_t>(reg_[SP] + 4);
  const uint16_t saved = read16(ss, saved_flags_at);
  write16(ss, saved_flags_at, static_cast<uint16_t>((saved & ~alu::STATUS_FLAGS) | (flags_ & alu::STATUS_FLAGS)));
}

// One poll interval of idle time; true when a hardware interrupt arrived and was entered with
// `resume_ip` as its return address.
bool InterpreterCore::idle_step(uint16_t resume_ip) {
  steps_base_ += poll_interval_;
  const int vector = poll_irq();
  if (vector < 0) return false;
  interrupt(static_cast<uint8_t>(vector), resume_ip);
  request_event_check();
  return true;
}

void InterpreterCore::idle_until_interrupt(uint16_t resume_ip) {
  if (!interruptible()) {
    throw std::runtime_error("HLT with interrupts disabled or no interrupt source: the processor would never resume");
  }
  for (uint64_t idle = 0; !idle_step(resume_ip); idle += poll_interval_) {
    if (idle > HUNG_AFTER_STEPS) throw std::runtime_error("HLT: no hardware interrupt arrived");
  }
}

}  // namespace pc
