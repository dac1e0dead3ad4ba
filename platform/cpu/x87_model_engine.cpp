#include "platform/cpu/x87_model_engine.h"

namespace pc {

namespace {

class ModelledEngine final : public Engine {
 public:
  ModelledEngine(Memory& memory, InterruptSink& sink, const ProcessorModels& models)
      : interpreter_(memory, sink, models.cpu) {
    if (models.coprocessor) {
      coprocessor_.emplace(memory, *models.coprocessor);
      interpreter_.set_coprocessor(&*coprocessor_);
    }
    if (models.machine_status_word) interpreter_.set_machine_status_word(*models.machine_status_word);
    interpreter_.set_irq_source([this](uint64_t now_steps) { return timer_tick(now_steps); });
  }

  std::string_view name() const override { return interpreter_.name(); }
  void call(Regs& regs, uint16_t entry, uint16_t return_ip) override { interpreter_.call(regs, entry, return_ip); }

 private:
  static constexpr int TIMER_VECTOR = 8;

  int timer_tick(uint64_t now_steps) {
    if (now_steps < next_tick_steps_) return -1;
    next_tick_steps_ = (now_steps / STEPS_PER_TIMER_TICK + 1) * STEPS_PER_TIMER_TICK;
    return TIMER_VECTOR;
  }

  std::optional<X87Model> coprocessor_;  // before the interpreter, which holds its address
  Interpreter interpreter_;
  uint64_t next_tick_steps_ = STEPS_PER_TIMER_TICK;
};

}  // namespace

EngineFactory modelled_engine(const ProcessorModels& models) {
  return [models](Memory& memory, InterruptSink& sink) -> std::unique_ptr<Engine> {
    return std::make_unique<ModelledEngine>(memory, sink, models);
  };
}

}  // namespace pc
