// The string instructions MOVS, CMPS, STOS, LODS, SCAS (and INS, OUTS from the 80186 on), alone
// or repeated by REP/REPE/REPNE.
//
// The source is DS:SI (a segment prefix may name another segment), the destination always ES:DI;
// both step by the element size, downwards when DF is set. A repeated instruction runs while CX
// is not 0, decrementing CX after each element; CMPS and SCAS also stop when ZF disagrees with
// the prefix (F3h: repeat while equal, F2h: while not equal). Between elements it may be
// interrupted: it then resumes from its first prefix, except on the Intel 8086 and 8088, which
// resume from its last prefix and so lose the others (the REP among them) when it has two.
#include <algorithm>

#include "platform/processor/interpreter/interpreter_core.h"

namespace pc {

namespace {

bool compares(uint8_t opcode) { return (opcode & 0xF6) == 0xA6; }  // A6h, A7h, AEh, AFh

}  // namespace

// One element; returns false when a repeated CMPS or SCAS must stop here.
template <typename T>
bool InterpreterCore::string_element(uint8_t opcode) {
  const uint16_t step = flag_set(flag::DF) ? static_cast<uint16_t>(-int{sizeof(T)}) : sizeof(T);
  const uint32_t source = segment_base(data_segment());
  const uint32_t destination = segment_base(ES);
  ++string_elements_;
  switch (opcode & 0xFE) {
    case 0xA4:  // MOVS
      write<T>(destination, reg_[DI], read<T>(source, reg_[SI]));
      reg_[SI] = static_cast<uint16_t>(reg_[SI] + step);
      reg_[DI] = static_cast<uint16_t>(reg_[DI] + step);
      return true;
    case 0xA6:  // CMPS: source minus destination
      alu::sub<T>(flags_, read<T>(source, reg_[SI]), read<T>(destination, reg_[DI]));
      reg_[SI] = static_cast<uint16_t>(reg_[SI] + step);
      reg_[DI] = static_cast<uint16_t>(reg_[DI] + step);
      break;
    case 0xAA:  // STOS
      write<T>(destination, reg_[DI], reg<T>(AX));
      reg_[DI] = static_cast<uint16_t>(reg_[DI] + step);
      return true;
    case 0xAC:  // LODS
      reg<T>(AX) = read<T>(source, reg_[SI]);
      reg_[SI] = static_cast<uint16_t>(reg_[SI] + step);
      return true;
    case 0xAE:  // SCAS: accumulator minus destination
      alu::sub<T>(flags_, reg<T>(AX), read<T>(destination, reg_[DI]));
      reg_[DI] = static_cast<uint16_t>(reg_[DI] + step);
      break;
    case 0x6C:  // INS
      write<T>(destination, reg_[DI], port_in<T>(reg_[DX]));
      reg_[DI] = static_cast<uint16_t>(reg_[DI] + step);
      return true;
    case 0x6E:  // OUTS
      port_out<T>(reg_[DX], read<T>(source, reg_[SI]));
      reg_[SI] = static_cast<uint16_t>(reg_[SI] + step);
      return true;
  }
  const bool equal = flag_set(flag::ZF);
  return rep_ == 0xF3 ? equal : !equal;
}

void InterpreterCore::string_instruction(uint8_t opcode) {
  const bool word = (opcode & 1) != 0;
  if (rep_ == 0) {
    --budget_;
    if (word) {
      string_element<uint16_t>(opcode);
    } else {
      string_element<uint8_t>(opcode);
    }
    return;
  }
  const bool conditional = compares(opcode);
  // INS and OUTS go to a port element by element. The timing charges the elements by their count
  // where the interrupt source is asked and at the end (charge_string_so_far), and the bulk runs
  // stop at the same boundaries, so timed or not the others may run in bulk.
  const bool in_bulk = (opcode & 0xFC) != 0x6C;
  while (reg_[CX] != 0) {
    // As many elements as the budget allows before the interrupt source is asked again.
    const auto limit = static_cast<uint32_t>(std::clamp<int64_t>(budget_, 1, reg_[CX]));
    bool stopped = false;
    uint32_t done = 0;
    if (in_bulk)
      done = word ? string_in_bulk<uint16_t>(opcode, limit, stopped) : string_in_bulk<uint8_t>(opcode, limit, stopped);
    if (done == 0) {
      const bool go_on = word ? string_element<uint16_t>(opcode) : string_element<uint8_t>(opcode);
      stopped = conditional && !go_on;
      done = 1;
    }
    reg_[CX] = static_cast<uint16_t>(reg_[CX] - done);
    // The element that stops a CMPS or SCAS takes no step of the budget.
    if (stopped) {
      budget_ -= done - 1;
      return;
    }
    budget_ -= done;
    if (budget_ <= 0 && reg_[CX] != 0 && string_interrupted()) {
      // Not finished: it runs again after the interrupt and is counted when it completes.
      ip_ = traits_.loses_rep_after_two_prefixes ? last_prefix_ip_ : insn_ip_;
      --instructions_;
      return;
    }
  }
}

// Asked between two elements when the budget ran out: polls for a hardware interrupt and, when
// one is pending, leaves it for the next boundary.
bool InterpreterCore::string_interrupted() {
  set_budget(normal_budget());
  if (timing_ != nullptr) charge_string_so_far();
  if (inhibit_interrupts_) return false;
  const int vector = poll_irq();
  if (vector < 0) return false;
  pending_irq_ = vector;
  request_event_check();
  return true;
}

}  // namespace pc
