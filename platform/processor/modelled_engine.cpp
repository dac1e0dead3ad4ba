#include "platform/processor/modelled_engine.h"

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
    if (models.timing) {
      interpreter_.set_timing(models.timing);
      cycles_per_tick_ = cycles_per_timer_tick(*models.timing);
      next_tick_cycles_ = cycles_per_tick_;
      time_ = models.time;
      if (time_) {
        time_->attach_processor(
            {[this] { return interpreter_.cycles(); }, [this] { return interpreter_.untimed_escapes(); }});
      }
      interpreter_.set_irq_source([this](uint64_t) { return timed_tick(); });
    } else {
      interpreter_.set_irq_source([this](uint64_t now_steps) { return timer_tick(now_steps); });
    }
  }
  ~ModelledEngine() override {
    if (time_) time_->detach_processor();
  }
  ModelledEngine(const ModelledEngine&) = delete;
  ModelledEngine& operator=(const ModelledEngine&) = delete;

  std::string_view name() const override { return interpreter_.name(); }
  void call(Regs& regs, uint16_t entry, uint16_t return_ip) override {
    if (!time_ || depth_ > 0) {
      ++depth_;
      struct Leave {
        int& depth;
        ~Leave() { --depth; }
      } leave{depth_};
      interpreter_.call(regs, entry, return_ip);
      return;
    }
    // The outermost call: the clock runs on the processor's cycles until it returns.
    time_->processor_entered();
    ++depth_;
    struct Leave {
      ModelledTime& time;
      int& depth;
      ~Leave() {
        --depth;
        time.processor_left();
      }
    } leave{*time_, depth_};
    interpreter_.call(regs, entry, return_ip);
  }

 private:
  static constexpr int TIMER_VECTOR = 8;

  int timed_tick() {
    const uint64_t now = interpreter_.cycles();
    if (now < next_tick_cycles_) return -1;
    next_tick_cycles_ = (now / cycles_per_tick_ + 1) * cycles_per_tick_;
    return TIMER_VECTOR;
  }

  int timer_tick(uint64_t now_steps) {
    if (now_steps < next_tick_steps_) return -1;
    next_tick_steps_ = (now_steps / STEPS_PER_TIMER_TICK + 1) * STEPS_PER_TIMER_TICK;
    return TIMER_VECTOR;
  }

  std::optional<X87Model> coprocessor_;  // before the interpreter, which holds its address
  Interpreter interpreter_;
  uint64_t next_tick_steps_ = STEPS_PER_TIMER_TICK;
  uint64_t cycles_per_tick_ = 0;
  uint64_t next_tick_cycles_ = 0;
  std::shared_ptr<ModelledTime> time_;
  int depth_ = 0;
};

}  // namespace

EngineFactory modelled_engine(const ProcessorModels& models) {
  return [models](Memory& memory, InterruptSink& sink) -> std::unique_ptr<Engine> {
    return std::make_unique<ModelledEngine>(memory, sink, models);
  };
}

}  // namespace pc
