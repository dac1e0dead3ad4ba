#include "platform/cpu/engines.h"

#include <stdexcept>

#include "platform/cpu/interpreter.h"
#include "platform/cpu/native_engine.h"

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

EngineFactory engine_for(EngineKind kind) {
  switch (kind) {
    case EngineKind::native: return native_engine();
    case EngineKind::interpreter: return interpreter_engine();
    case EngineKind::automatic: break;
  }
  return NativeEngine::available() ? native_engine() : interpreter_engine();
}

}  // namespace pc
