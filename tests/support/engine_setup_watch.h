// The work a processor engine does for itself inside calls, counted on the engine the host PC
// runs: the native engine where it runs here, else the interpreter.
//
// Two things count, so that each engine shows what holds for it: a call that starts in a segment
// the PC never prepared with the engine (Engine::prepare_segment), and, on the native engine, any
// LDT descriptor it writes (the system calls it would make inside the call). Read at the
// stopwatch's readings (timed_spans.h), a timed span must hold none of either.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pc.h"
#include "platform/processor/engines.h"
#include "platform/processor/native/native_engine.h"

namespace kw_test {

class EngineSetupWatch {
 public:
  // The processor to build the virtual PC with. A native engine that the kernel allows but that
  // does not work is a fault, not a reason to fall back.
  pc::Processor processor() {
    EXPECT_NE(pc::NativeEngine::support().status, pc::NativeSupport::Status::broken)
        << pc::NativeEngine::support().reason;
    pc::EngineFactory inner = pc::NativeEngine::available() ? pc::native_engine() : pc::interpreter_engine();
    return pc::Processor{[this, inner](pc::Memory& memory, pc::InterruptSink& sink) -> std::unique_ptr<pc::Engine> {
      return std::make_unique<Watching>(*this, inner(memory, sink));
    }};
  }

  uint64_t setup_work() const {
    const auto* native = engine_ ? dynamic_cast<const pc::NativeEngine*>(engine_->inner.get()) : nullptr;
    return unprepared_calls_ + (native ? native->descriptors_written() : 0);
  }

 private:
  struct Watching : pc::Engine {
    Watching(EngineSetupWatch& watch, std::unique_ptr<pc::Engine> engine) : watch(watch), inner(std::move(engine)) {
      watch.engine_ = this;
    }
    ~Watching() override { watch.engine_ = nullptr; }
    std::string_view name() const override { return inner->name(); }
    void call(pc::Regs& regs, uint16_t entry, uint16_t return_ip) override {
      for (const uint16_t segment : {regs.cs, regs.ds, regs.es, regs.ss}) {
        if (!prepared[segment]) ++watch.unprepared_calls_;
      }
      inner->call(regs, entry, return_ip);
    }
    void prepare_segment(uint16_t segment) override {
      prepared[segment] = true;
      inner->prepare_segment(segment);
    }
    EngineSetupWatch& watch;
    std::unique_ptr<pc::Engine> inner;
    std::vector<bool> prepared = std::vector<bool>(0x10000);
  };

  Watching* engine_ = nullptr;
  uint64_t unprepared_calls_ = 0;
};

}  // namespace kw_test
