// The processor engines a PC can be built with, and the host PC's choice among them.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/pc.h"
#include "platform/processor/interpreter/interpreter.h"

namespace pc {

enum class EngineKind { automatic, native, interpreter };
// What sits in the coprocessor socket of a modelled machine.
enum class CoprocessorModel { none, i8087, i80287, i80387 };

// The 8086 interpreter: deterministic, counts instructions, runs everywhere.
EngineFactory interpreter_engine();
// The real processor, in 16-bit segments. Throws when the kernel or processor cannot do it.
EngineFactory native_engine();
// The engine the host PC runs on: native where it works, else the interpreter as an 80386 with
// an 80387 and the timer's ticks.
EngineFactory engine_for(EngineKind kind);

// The host PC's processor and what the BIOS equipment list says of the coprocessor socket, so
// that the identification and the equipment check agree. With neither `processor` nor
// `coprocessor` named it is `engine_for`'s, with the coprocessor as the host's CPUID reports it
// on the native engine. Naming either models that machine on the interpreter (`engine`
// automatic or interpreter): a processor named alone gets the coprocessor made for it (8087 up
// to the 80188, 80287, 80387), a coprocessor named alone sits beside an 80386. Throws
// std::invalid_argument for the native engine with a model.
Processor host_processor(EngineKind engine, std::optional<CpuModel> processor,
                         std::optional<CoprocessorModel> coprocessor);

// A timed machine's processor: the interpreter as `processor` with the cycle timing `timing`
// (which outlives it), the coprocessor in its socket (`none` or the one made for the processor),
// and its DOS clock, which runs on the modelled cycles from the host's local time at power-on, and
// outside the processor on the host's steady clock. `outside` replaces both host clocks (the
// virtual PC's clock that a test moves).
struct TimedProcessor {
  Processor processor;
  std::unique_ptr<Clock> clock;
};
struct MachineTimeSource {
  std::function<int64_t()> now_us;  // a monotonic time, for the time outside the processor
  int64_t start_us;                 // local time at power-on
};
TimedProcessor timed_processor(CpuModel processor, const MachineTiming& timing, CoprocessorModel coprocessor,
                               std::optional<MachineTimeSource> outside = std::nullopt);

// The coprocessor made to work beside a processor.
CoprocessorModel partner_coprocessor(CpuModel processor);

}  // namespace pc
