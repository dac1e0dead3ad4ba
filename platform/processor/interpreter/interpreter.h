// The 8086 interpreter: decodes the 16-bit code in the PC's memory one instruction at a time and
// counts what it runs.
//
// It models the processors the identification probes tell apart (8086 to 80386 and the two NEC
// parts) where their behaviour differs in real mode, and offers hooks for the devices around the
// processor: I/O ports, a coprocessor and a source of hardware interrupts. Instructions it does
// not model throw `UnsupportedInstruction` rather than run as something else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/processor/engine.h"
#include "platform/processor/timing/cycle_timing.h"

namespace pc {

class Memory;
class InterpreterCore;

enum class CpuModel { i8086, i8088, v30, v20, i80186, i80188, i80286, i80386 };

// The processor's I/O space. Word transfers arrive as two byte transfers, low port first.
// Without ports an IN reads FFh (an open bus) and an OUT goes nowhere.
class IoPorts {
 public:
  virtual ~IoPorts() = default;
  virtual uint8_t read_port(uint16_t port) = 0;
  virtual void write_port(uint16_t port, uint8_t value) = 0;
};

// An ESC instruction (opcodes D8h to DFh) as the processor hands it to the coprocessor.
struct EscapeInstruction {
  uint8_t opcode = 0;  // D8h to DFh
  uint8_t modrm = 0;
  bool has_memory_operand = false;  // the ModR/M names memory, at segment:offset
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// A numeric coprocessor beside the interpreter. Without one, ESC instructions are decoded and
// skipped (a memory operand is left untouched) and WAIT goes on at once, as on a processor
// whose coprocessor socket is empty.
class Coprocessor {
 public:
  virtual ~Coprocessor() = default;
  // Runs one ESC instruction. The coprocessor reads and writes a memory operand in the PC's
  // memory itself and may change the registers (FNSTSW AX). Returns the vector of an interrupt
  // to take at once after the instruction whatever IF says (an unmasked exception routed to the
  // NMI), or -1.
  virtual int execute(const EscapeInstruction& instruction, Regs& regs) = 0;
  // WAIT holds the processor while this is true; hardware interrupts are taken meanwhile and
  // return to the WAIT.
  virtual bool busy() = 0;
};

// The PC's interrupt controller as the interpreter sees it: asked for a pending hardware
// interrupt at instruction boundaries (and between the elements of a repeated string
// instruction) while IF is set, at most once every poll interval. `now_steps` is the
// interpreter's virtual time (see `Interpreter::steps`). Returning a vector delivers that
// interrupt; -1 means none is pending. A request made while IF is clear waits in the source.
using IrqSource = std::function<int(uint64_t now_steps)>;

// An instruction the interpreter does not model (a 32-bit form on the 80386, the NEC-only
// opcodes, a protected-mode system instruction).
class UnsupportedInstruction : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Interpreter final : public Engine {
 public:
  Interpreter(Memory& memory, InterruptSink& sink, CpuModel model = CpuModel::i80386);
  ~Interpreter() override;
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  std::string_view name() const override { return "interpreter"; }
  CpuModel model() const;

  // Re-entrant: a sink may call it again while servicing an interrupt of an outer call.
  void call(Regs& regs, uint16_t entry, uint16_t return_ip) override;

  // Instructions executed, each once however often a repeat prefix repeats it; prefixes belong
  // to their instruction. Interrupts entered by the processor itself are not instructions.
  uint64_t instructions() const;
  // Element operations (one byte or word moved, compared, loaded, stored or transferred) of the
  // string instructions.
  uint64_t string_elements() const;
  void reset_counters();

  // Virtual time: one step per instruction and per string element, plus the steps spent halted
  // (HLT, or WAIT on a busy coprocessor) until an interrupt arrived. Never goes backwards.
  uint64_t steps() const;

  // Cycle timing of a machine (see cycle_timing.h), or none (null, the default: the run loop then
  // does nothing for it). The table must outlive the timing. Cycles count from 0 when it is set.
  void set_timing(const MachineTiming* timing);
  // Clock cycles the timed machine has spent, the prefetch queue, refresh and halts included.
  uint64_t cycles() const;
  // Coprocessor instructions run while timed: their time on the coprocessor is not modelled.
  uint64_t untimed_escapes() const;

  void set_io_ports(IoPorts* ports);
  void set_coprocessor(Coprocessor* coprocessor);
  // `source` empty: no hardware interrupts (the default).
  void set_irq_source(IrqSource source, uint32_t poll_interval_steps = 256);

  // The machine status word that SMSW (80286 and 80386) reads. Defaults: FFF0h on the 80286
  // (its reserved bits read as ones), 0010h on the 80386 (extension type: an 80387).
  void set_machine_status_word(uint16_t msw);
  uint16_t machine_status_word() const;

 private:
  std::unique_ptr<InterpreterCore> core_;
};

}  // namespace pc
