// A processor engine runs 16-bit x86 code that lives in the PC's memory.
//
// Two engines implement this: the native engine, which runs the bytes on the real processor in
// 16-bit segments, and the interpreter, which decodes them one by one and counts them. Both see
// the same memory and the same registers, so a test can run one blob on both and compare.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/processor/regs.h"

namespace pc {

class Memory;

// The PC's own services sit behind the interrupt vectors like any BIOS: vector n initially points
// to BIOS_SEGMENT:(4 * n), where the PC keeps a four-byte stub "F4 n CF 90" (HLT, the vector
// number, IRET, NOP). An engine that executes INT n whose vector still points to that stub calls
// `service_interrupt(n)` directly; a vector that a program pointed elsewhere is 16-bit code, which
// the engine enters as the processor would (push FLAGS, CS, IP; clear IF and TF). Code that jumps
// or calls into a stub (a handler chaining to the vector it replaced) reaches the HLT: the engine
// then calls `service_interrupt` with the byte after it and goes on with the IRET.
class InterruptSink {
 public:
  virtual ~InterruptSink() = default;
  virtual void service_interrupt(uint8_t vector, Regs& regs) = 0;
};

inline constexpr uint8_t SERVICE_STUB_OPCODE = 0xF4;  // HLT, which faults in user mode: a trap we own

inline constexpr uint16_t BIOS_SEGMENT = 0xF000;

class Engine {
 public:
  virtual ~Engine() = default;

  virtual std::string_view name() const = 0;

  // Calls the near routine at regs.cs:entry as if by a CALL from regs.cs:return_ip, and returns
  // when that routine returns there. The 16 bytes at regs.cs:return_ip belong to the engine for
  // the duration of the call. On return `regs` holds the registers as the routine left them (IP
  // is return_ip, SP is what it was before the call). A C++ exception thrown by the interrupt
  // sink (a program that ends inside a DOS call) leaves through this function.
  virtual void call(Regs& regs, uint16_t entry, uint16_t return_ip) = 0;

  // The PC has placed code or data at real-mode `segment` that 16-bit code will use (a block of
  // code, a program's own segments, the BIOS's and the video adapter's areas). An engine with work
  // of its own per segment does it here, so that no call into that code, timed or not, does it.
  // A call works without it.
  virtual void prepare_segment(uint16_t /*segment*/) {}
};

}  // namespace pc
