#include "platform/processor/engines.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <stdexcept>

#include "platform/processor/modelled_engine.h"
#include "platform/processor/native/native_engine.h"

namespace pc {

namespace {

// The host's own answer to the BIOS's equipment question: CPUID leaf 1, EDX bit 0 (an x87 on
// the chip). Only the native engine asks it, and that engine exists only on x86-64.
bool host_has_coprocessor() {
#if defined(__x86_64__)
  constexpr unsigned CPUID_EDX_FPU = 1u << 0;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & CPUID_EDX_FPU) != 0;
#else
  return false;
#endif
}

// The 80386's machine status word has the extension-type bit (ET, bit 4) set when an 80387
// answered at reset, and clear for an 80287 or an empty socket.
constexpr uint16_t MSW_EXTENSION_TYPE = 0x0010;

// The coprocessor model in the socket; none for an empty socket.
std::optional<X87ModelOptions> coprocessor_options(CoprocessorModel coprocessor) {
  switch (coprocessor) {
    case CoprocessorModel::none: break;
    case CoprocessorModel::i8087: return X87ModelOptions{.type = X87Type::i8087};
    case CoprocessorModel::i80287: return X87ModelOptions{.type = X87Type::i80287};
    case CoprocessorModel::i80387: return X87ModelOptions{.type = X87Type::i80387};
  }
  return std::nullopt;
}

Processor modelled_processor(CpuModel processor, CoprocessorModel coprocessor) {
  ProcessorModels models;
  models.cpu = processor;
  models.coprocessor = coprocessor_options(coprocessor);
  if (processor == CpuModel::i80386) {
    models.machine_status_word = coprocessor == CoprocessorModel::i80387 ? MSW_EXTENSION_TYPE : 0;
  }
  return {modelled_engine(models), coprocessor != CoprocessorModel::none};
}

}  // namespace

EngineFactory interpreter_engine() {
  return [](Memory& memory, InterruptSink& sink) -> std::unique_ptr<Engine> {
    return std::make_unique<Interpreter>(memory, sink);
  };
}

EngineFactory native_engine() {
  return [](Memory& memory, InterruptSink& sink) -> std::unique_ptr<Engine> {
    if (!NativeEngine::available()) {
      throw std::runtime_error("this kernel or processor cannot run 16-bit code natively (engine = native): " +
                               NativeEngine::support().reason);
    }
    return std::make_unique<NativeEngine>(memory, sink);
  };
}

EngineFactory engine_for(EngineKind kind) { return host_processor(kind, std::nullopt, std::nullopt).engine; }

CoprocessorModel partner_coprocessor(CpuModel processor) {
  switch (processor) {
    case CpuModel::i80286: return CoprocessorModel::i80287;
    case CpuModel::i80386: return CoprocessorModel::i80387;
    default: return CoprocessorModel::i8087;
  }
}

TimedProcessor timed_processor(CpuModel processor, const MachineTiming& timing, CoprocessorModel coprocessor,
                               std::optional<MachineTimeSource> outside) {
  auto time = std::make_shared<ModelledTime>(timing.clock_hz, outside ? outside->now_us : std::function<int64_t()>{});
  ProcessorModels models{processor, coprocessor_options(coprocessor), std::nullopt, &timing, time};
  return {{modelled_engine(models), coprocessor != CoprocessorModel::none},
          std::make_unique<ModelledClock>(time, outside ? outside->start_us : host_local_time_us())};
}

Processor host_processor(EngineKind engine, std::optional<CpuModel> processor,
                         std::optional<CoprocessorModel> coprocessor) {
  if (processor || coprocessor) {
    if (engine == EngineKind::native) {
      throw std::invalid_argument("the processor and coprocessor models run on the interpreter, not the native engine");
    }
    const CpuModel cpu = processor.value_or(CpuModel::i80386);
    return modelled_processor(cpu, coprocessor.value_or(partner_coprocessor(cpu)));
  }
  const bool native = engine == EngineKind::native || (engine == EngineKind::automatic && NativeEngine::available());
  if (native) return {native_engine(), host_has_coprocessor()};
  // The host PC on the interpreter is an 80386 with an 80387 beside it, as the host processor
  // is, and its timer ticks: what the identification finds there matches the equipment list.
  return modelled_processor(CpuModel::i80386, CoprocessorModel::i80387);
}

}  // namespace pc
