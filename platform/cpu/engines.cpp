#include "platform/cpu/engines.h"

#include <stdexcept>

#include "platform/cpu/interpreter.h"
#include "platform/cpu/native_engine.h"
#include "platform/cpu/x87_model_engine.h"

namespace pc {

EngineFactory interpreter_engine() {
  return [](Memory& memory, InterruptSink& sink) -> std::unique_ptr<Engine> {
    return std::make_unique<Interpreter>(memory, sink);
  };
}

EngineFactory native_engine() {
  return [](Memory& memory, InterruptSink& sink) -> std::unique_ptr<Engine> {
    if (!NativeEngine::available()) {
      throw std::runtime_error("this kernel or processor cannot run 16-bit code natively (engine = native)");
    }
    return std::make_unique<NativeEngine>(memory, sink);
  };
}

// The host PC on the interpreter is an 80386 with an 80387 beside it, as the host processor
// is, and its timer ticks: what the identification finds there matches the equipment list.
EngineFactory host_interpreter_engine() {
  return modelled_engine(ProcessorModels{CpuModel::i80386, X87ModelOptions{}, std::nullopt});
}

EngineFactory engine_for(EngineKind kind) {
  switch (kind) {
    case EngineKind::native: return native_engine();
    case EngineKind::interpreter: return host_interpreter_engine();
    case EngineKind::automatic: break;
  }
  return NativeEngine::available() ? native_engine() : host_interpreter_engine();
}

}  // namespace pc
