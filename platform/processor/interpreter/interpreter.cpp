// The interpreter as an engine: entering a call, the register file as the PC sees it, the hooks.
#include "platform/processor/interpreter/interpreter.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/processor/interpreter/interpreter_core.h"

namespace pc {

namespace {

// The core lives at one place in a page of its own, 2 KB into it. Its fields are stored to at
// every instruction, and a load whose address matches an earlier store's in the low 12 bits can be
// held back behind that store (4K aliasing), so where the core lies in its page against the code
// and the stack it reads, which the PC keeps at fixed places in their pages (code_pages.h), changes
// how fast the interpreter runs. Left to the heap, that place moved with what had been allocated
// before (the working directory's path), and a loop took a quarter longer at some lengths of it.
// At 2 KB the core is clear of the first 2 KB of a page, where the loops, the instruction mix and
// the programs' stacks lie.
constexpr size_t CORE_PAGE_BYTES = 4096;
constexpr size_t CORE_PAGE_OFFSET = 0x800;

}  // namespace

void* InterpreterCore::operator new(size_t bytes) {
  const size_t whole = (CORE_PAGE_OFFSET + bytes + CORE_PAGE_BYTES - 1) / CORE_PAGE_BYTES * CORE_PAGE_BYTES;
  void* page = std::aligned_alloc(CORE_PAGE_BYTES, whole);
  if (page == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(page) + CORE_PAGE_OFFSET;
}

void InterpreterCore::operator delete(void* core) { std::free(static_cast<uint8_t*>(core) - CORE_PAGE_OFFSET); }

Interpreter::Interpreter(Memory& memory, InterruptSink& sink, CpuModel model)
    : core_(std::make_unique<InterpreterCore>(memory, sink, model)) {}

Interpreter::~Interpreter() = default;

CpuModel Interpreter::model() const { return core_->traits().model; }
void Interpreter::call(Regs& regs, uint16_t entry, uint16_t return_ip) { core_->call(regs, entry, return_ip); }
uint64_t Interpreter::instructions() const { return core_->instructions(); }
uint64_t Interpreter::string_elements() const { return core_->string_elements(); }
void Interpreter::reset_counters() { core_->reset_counters(); }
uint64_t Interpreter::steps() const { return core_->steps(); }
void Interpreter::set_timing(const MachineTiming* timing) { core_->set_timing(timing); }
uint64_t Interpreter::cycles() const { return core_->cycles(); }
uint64_t Interpreter::untimed_escapes() const { return core_->untimed_escapes(); }
void Interpreter::set_io_ports(IoPorts* ports) { core_->set_io_ports(ports); }
void Interpreter::set_coprocessor(Coprocessor* coprocessor) { core_->set_coprocessor(coprocessor); }
void Interpreter::set_irq_source(IrqSource source, uint32_t poll_interval_steps) {
  core_->set_irq_source(std::move(source), poll_interval_steps);
}
void Interpreter::set_machine_status_word(uint16_t msw) { core_->set_msw(msw); }
uint16_t Interpreter::machine_status_word() const { return core_->msw(); }

InterpreterCore::InterpreterCore(Memory& memory, InterruptSink& sink, CpuModel model)
    : mem_(memory.base()), sink_(sink), traits_(model_traits(model)), msw_(traits_.default_msw) {
  load_cs(0);
}

void InterpreterCore::set_irq_source(IrqSource source, uint32_t poll_interval_steps) {
  if (poll_interval_steps == 0) throw std::invalid_argument("the interrupt poll interval must be at least one step");
  irq_source_ = std::move(source);
  poll_interval_ = poll_interval_steps;
  request_event_check();
}

// The routine runs until it comes back to return_ip with the stack as it found it. A sink may
// call in again while it services an interrupt: the inner call has its own stop point, and the
// outer registers come back when the sink hands its registers back.
void InterpreterCore::call(Regs& regs, uint16_t entry, uint16_t return_ip) {
  const StopPoint outer_stop = stop_;
  const bool outer_trace_armed = trace_armed_;
  const auto restore_outer = [&] {
    regs = registers();
    stop_ = outer_stop;
    trace_armed_ = outer_trace_armed;
    inhibit_interrupts_ = false;
  };
  set_registers(regs);
  stop_ = StopPoint{regs.cs, return_ip, regs.sp, (uint32_t{regs.cs} << 4) + return_ip};
  trace_armed_ = false;
  inhibit_interrupts_ = false;
  push16(return_ip);
  jump_near(entry);
  request_event_check();
  try {
    run();
  } catch (...) {
    restore_outer();
    throw;
  }
  restore_outer();
}

Regs InterpreterCore::registers() const {
  Regs r;
  r.ax = reg_[AX];
  r.bx = reg_[BX];
  r.cx = reg_[CX];
  r.dx = reg_[DX];
  r.si = reg_[SI];
  r.di = reg_[DI];
  r.bp = reg_[BP];
  r.sp = reg_[SP];
  r.cs = sreg_[CS];
  r.ds = sreg_[DS];
  r.es = sreg_[ES];
  r.ss = sreg_[SS];
  r.ip = ip_;
  r.flags = flags_;
  return r;
}

void InterpreterCore::set_registers(const Regs& r) {
  reg_[AX] = r.ax;
  reg_[BX] = r.bx;
  reg_[CX] = r.cx;
  reg_[DX] = r.dx;
  reg_[SI] = r.si;
  reg_[DI] = r.di;
  reg_[BP] = r.bp;
  reg_[SP] = r.sp;
  sreg_[DS] = r.ds;
  sreg_[ES] = r.es;
  sreg_[SS] = r.ss;
  jump_far(r.cs, r.ip);
  set_flags(r.flags);
  request_event_check();
}

// POPF, IRET and a service's registers: bits the model fixes keep their value, and a set TF
// makes the next boundaries check for the single-step trap.
void InterpreterCore::set_flags(uint16_t f) {
  flags_ = normalized_flags(f);
  if (flag_set(flag::TF)) request_event_check();
}

void InterpreterCore::load_segment(unsigned s, uint16_t value) {
  if (s == CS) {
    load_cs(value);
    return;
  }
  sreg_[s] = value;
  if (s == SS) {
    // The processor takes no interrupt between loading SS and the next instruction (which
    // loads SP).
    inhibit_interrupts_ = true;
    request_event_check();
  }
}

}  // namespace pc
