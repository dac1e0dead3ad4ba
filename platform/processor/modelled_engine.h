// The processors of the virtual PC as a test chooses them: the interpreter as one of the eight
// processor models, an x87 model in the coprocessor socket or none, and the timer's tick as
// hardware interrupt 8.
//
// Time is the interpreter's steps taken as microseconds, so a tick comes every 54925 steps (the
// PC's 18.2 a second); a tick that falls due while interrupts are disabled waits for them, and
// ticks missed meanwhile are lost, as the interrupt controller holds one request per line.
//
// A reference machine (`timing`) runs the interpreter with cycle timing instead: a tick comes
// every 65536 counts of the 1.193182 MHz timer in modelled cycles, and the machine's clock
// (`time`) is told the cycles and when the processor runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/devices/clock.h"
#include "platform/pc.h"
#include "platform/processor/coprocessor/x87_model.h"
#include "platform/processor/interpreter/interpreter.h"

namespace pc {

inline constexpr uint64_t STEPS_PER_TIMER_TICK = 54925;

struct ProcessorModels {
  CpuModel cpu = CpuModel::i80386;
  std::optional<X87ModelOptions> coprocessor;   // none: the socket is empty
  std::optional<uint16_t> machine_status_word;  // none: the processor model's own
  const MachineTiming* timing = nullptr;        // null: untimed; else lives as long as the engines
  std::shared_ptr<ModelledTime> time;           // with `timing`: the machine's clock
};

// The untimed models of a processor and what sits in its coprocessor socket.
inline ProcessorModels untimed_models(CpuModel cpu, std::optional<X87ModelOptions> coprocessor,
                                      std::optional<uint16_t> machine_status_word = std::nullopt) {
  ProcessorModels models;
  models.cpu = cpu;
  models.coprocessor = coprocessor;
  models.machine_status_word = machine_status_word;
  return models;
}

EngineFactory modelled_engine(const ProcessorModels& models);

}  // namespace pc
