// The native engine on a processor that is not x86-64. 16-bit code runs natively only on an
// x86-64 processor (16-bit LDT segments from modify_ldt, a trampoline of x86-64 code, the x87 as
// the coprocessor), so here the engine says so: `support()` answers not_allowed with the reason,
// the native tests skip with it, and the host PC runs on the interpreter.
#include <sys/utsname.h>

#include <stdexcept>
#include <string>

#include "platform/processor/native/native_engine.h"

namespace pc {

namespace native {
// The engine's parts are never made on this processor; empty types let its members be destroyed.
class SegmentTable {};
class Trampoline {};
class TickTimer {};
}  // namespace native

namespace {

std::string processor_name() {
  utsname host{};
  return uname(&host) == 0 ? host.machine : "another processor";
}

}  // namespace

NativeFault::NativeFault(const std::string& what, FarPtr where, const std::array<uint8_t, 8>& bytes)
    : std::runtime_error(what), where(where), bytes(bytes) {}

NativeEngine::NativeEngine(Memory& memory, InterruptSink& sink) : memory_(memory), sink_(sink) {
  throw std::runtime_error("native engine: " + support().reason);
}

NativeEngine::~NativeEngine() = default;

const NativeSupport& NativeEngine::support() {
  static const NativeSupport answer{NativeSupport::Status::not_allowed,
                                    "the native engine is an x86-64 feature (16-bit code in LDT segments of an x86-64 "
                                    "processor); this processor is " +
                                        processor_name()};
  return answer;
}

void NativeEngine::call(Regs&, uint16_t, uint16_t) { throw std::logic_error("native engine: " + support().reason); }

void NativeEngine::prepare_segment(uint16_t) { throw std::logic_error("native engine: " + support().reason); }

uint64_t NativeEngine::descriptors_written() const { return 0; }

bool NativeEngine::tick_timer_armed() const { return false; }

}  // namespace pc
