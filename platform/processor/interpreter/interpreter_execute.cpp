// The run loop and the one-byte opcode map. Opcode groups, string instructions, multiply and
// divide, interrupts and the later processors' additions live in their own files.
#include <stdexcept>

#include "platform/processor/timing/interpreter_timed_run.h"

namespace pc {

using alu::Op;

void InterpreterCore::run() {
  if (timing_ != nullptr) {
    run_loop<true>();
  } else {
    run_loop<false>();
  }
}

template <bool TIMED>
void InterpreterCore::run_loop() {
  for (;;) {
    if (ip_ == stop_.ip && sreg_[CS] == stop_.cs) [[unlikely]] {
      if (reg_[SP] == stop_.sp) return;
      throw std::runtime_error("16-bit code returned to the engine with the stack pointer moved");
    }
    if (budget_ <= 0) [[unlikely]] {
      if constexpr (TIMED) {
        const uint16_t ip = ip_;
        const uint16_t cs = sreg_[CS];
        handle_events();
        if (ip_ != ip || sreg_[CS] != cs) charge_interrupt_entry();
      } else {
        handle_events();
      }
      continue;
    }
    if constexpr (TIMED) {
      if (run_timed_blocks()) continue;
    }
    --budget_;
    execute_inline<TIMED>();
  }
}

// Jcc condition codes 0-F: O, NO, B, AE, E, NE, BE, A, S, NS, P, NP, L, GE, LE, G.
bool InterpreterCore::condition(unsigned cc) const {
  const uint16_t f = flags_;
  bool result = false;
  switch (cc >> 1) {
    case 0: result = (f & flag::OF) != 0; break;
    case 1: result = (f & flag::CF) != 0; break;
    case 2: result = (f & flag::ZF) != 0; break;
    case 3: result = (f & (flag::CF | flag::ZF)) != 0; break;
    case 4: result = (f & flag::SF) != 0; break;
    case 5: result = (f & flag::PF) != 0; break;
    case 6: result = ((f & flag::SF) != 0) != ((f & flag::OF) != 0); break;
    case 7: result = (f & flag::ZF) != 0 || (((f & flag::SF) != 0) != ((f & flag::OF) != 0)); break;
  }
  return (cc & 1) != 0 ? !result : result;
}

template <Op OP, typename T>
void InterpreterCore::arith_rm_reg() {
  const Operand o = decode_modrm();
  const T r = alu::arith<T>(OP, flags_, read_rm<T>(o), reg<T>(o.reg));
  if constexpr (OP != Op::cmp) write_rm<T>(o, r);
}

template <Op OP, typename T>
void InterpreterCore::arith_reg_rm() {
  const Operand o = decode_modrm();
  const T source = read_rm<T>(o);
  T& destination = reg<T>(o.reg);
  const T r = alu::arith<T>(OP, flags_, destination, source);
  if constexpr (OP != Op::cmp) destination = r;
}

template <Op OP, typename T>
void InterpreterCore::arith_acc_imm() {
  const T imm = fetch<T>();
  T& acc = reg<T>(AX);
  const T r = alu::arith<T>(OP, flags_, acc, imm);
  if constexpr (OP != Op::cmp) acc = r;
}

// The 8086 to the 80186 push SP as it is after the decrement; the 80286 and later push the value
// it had before the instruction.
void InterpreterCore::push_sp() {
  const uint16_t before = reg_[SP];
  push16(traits_.pushes_old_sp ? before : static_cast<uint16_t>(before - 2));
}

void InterpreterCore::pop_segment(unsigned s) { load_segment(s, pop16()); }

// MOV r/m16, Sreg. The 8086 decodes only two bits of the segment field.
void InterpreterCore::mov_segment_from(const Operand& o) {
  unsigned s = o.reg;
  if (s >= 4) {
    if (!traits_.traps_invalid_opcodes) {
      s &= 3;
    } else if (traits_.has_operand_size_prefix) {
      unsupported("MOV from FS or GS");
    } else {
      invalid_opcode();
      return;
    }
  }
  write_rm<uint16_t>(o, sreg_[s]);
}

// MOV Sreg, r/m16. Loading CS works only on the 8086 class.
void InterpreterCore::mov_segment_to(const Operand& o) {
  unsigned s = o.reg;
  if (traits_.traps_invalid_opcodes) {
    if (s >= 4 && traits_.has_operand_size_prefix) unsupported("MOV to FS or GS");
    if (s >= 4 || s == CS) {
      invalid_opcode();
      return;
    }
  }
  load_segment(s & 3, read_rm<uint16_t>(o));
}

// LES and LDS. A register operand has no far pointer to load.
void InterpreterCore::load_far_pointer(unsigned s) {
  const Operand o = decode_modrm();
  if (o.is_register()) {
    if (traits_.traps_invalid_opcodes) {
      invalid_opcode();
      return;
    }
    unsupported("LES or LDS with a register operand");
  }
  const uint16_t offset = read16(o.base, o.offset);
  const uint16_t segment = read_rm_high(o);
  reg_[o.reg] = offset;
  load_segment(s, segment);
}

void InterpreterCore::lea() {
  const Operand o = decode_modrm();
  if (o.is_register()) {
    if (traits_.traps_invalid_opcodes) {
      invalid_opcode();
      return;
    }
    unsupported("LEA with a register operand");
  }
  reg_[o.reg] = o.offset;
}

template <bool TIMED>
void InterpreterCore::execute() {
  execute_inline<TIMED>();
}

template void InterpreterCore::execute<false>();
template void InterpreterCore::execute<true>();

template <bool TIMED>
void InterpreterCore::execute_inline() {
  ++instructions_;
  insn_ip_ = ip_;
  seg_override_ = -1;
  rep_ = 0;
  bool prefixed = false;
  [[maybe_unused]] TimedForm own_form;
  for (;;) {
    const uint8_t op = fetch8();
    const TimedForm* form = nullptr;
    if constexpr (TIMED) form = timed_form(op, prefixed, own_form);
    switch (op) {
      // Prefixes belong to the instruction that follows them.
      case 0x26:
      case 0x2E:
      case 0x36:
      case 0x3E:
        seg_override_ = static_cast<int8_t>((op >> 3) & 3);
        last_prefix_ip_ = static_cast<uint16_t>(ip_ - 1);
        prefixed = true;
        continue;
      case 0xF0:  // LOCK: nothing to lock on a single processor
        last_prefix_ip_ = static_cast<uint16_t>(ip_ - 1);
        prefixed = true;
        continue;
      case 0xF1:
        if (!traits_.has_lock_alias) {
          if (traits_.has_operand_size_prefix) unsupported("ICEBP");
          invalid_opcode();
          break;
        }
        last_prefix_ip_ = static_cast<uint16_t>(ip_ - 1);
        prefixed = true;
        continue;
      case 0xF2:
      case 0xF3:
        rep_ = op;
        last_prefix_ip_ = static_cast<uint16_t>(ip_ - 1);
        prefixed = true;
        continue;

      case 0x00: arith_rm_reg<Op::add, uint8_t>(); break;
      case 0x01: arith_rm_reg<Op::add, uint16_t>(); break;
      case 0x02: arith_reg_rm<Op::add, uint8_t>(); break;
      case 0x03: arith_reg_rm<Op::add, uint16_t>(); break;
      case 0x04: arith_acc_imm<Op::add, uint8_t>(); break;
      case 0x05: arith_acc_imm<Op::add, uint16_t>(); break;
      case 0x06: push16(sreg_[ES]); break;
      case 0x07: pop_segment(ES); break;
      case 0x08: arith_rm_reg<Op::or_, uint8_t>(); break;
      case 0x09: arith_rm_reg<Op::or_, uint16_t>(); break;
      case 0x0A: arith_reg_rm<Op::or_, uint8_t>(); break;
      case 0x0B: arith_reg_rm<Op::or_, uint16_t>(); break;
      case 0x0C: arith_acc_imm<Op::or_, uint8_t>(); break;
      case 0x0D: arith_acc_imm<Op::or_, uint16_t>(); break;
      case 0x0E: push16(sreg_[CS]); break;
      case 0x0F:  // POP CS on the 8086 class; a two-byte opcode from the 80186 on
        if (traits_.traps_invalid_opcodes || traits_.has_186_instructions) {
          two_byte_opcode();
        } else {
          load_cs(pop16());
        }
        break;
      case 0x10: arith_rm_reg<Op::adc, uint8_t>(); break;
      case 0x11: arith_rm_reg<Op::adc, uint16_t>(); break;
      case 0x12: arith_reg_rm<Op::adc, uint8_t>(); break;
      case 0x13: arith_reg_rm<Op::adc, uint16_t>(); break;
      case 0x14: arith_acc_imm<Op::adc, uint8_t>(); break;
      case 0x15: arith_acc_imm<Op::adc, uint16_t>(); break;
      case 0x16: push16(sreg_[SS]); break;
      case 0x17: pop_segment(SS); break;
      case 0x18: arith_rm_reg<Op::sbb, uint8_t>(); break;
      case 0x19: arith_rm_reg<Op::sbb, uint16_t>(); break;
      case 0x1A: arith_reg_rm<Op::sbb, uint8_t>(); break;
      case 0x1B: arith_reg_rm<Op::sbb, uint16_t>(); break;
      case 0x1C: arith_acc_imm<Op::sbb, uint8_t>(); break;
      case 0x1D: arith_acc_imm<Op::sbb, uint16_t>(); break;
      case 0x1E: push16(sreg_[DS]); break;
      case 0x1F: pop_segment(DS); break;
      case 0x20: arith_rm_reg<Op::and_, uint8_t>(); break;
      case 0x21: arith_rm_reg<Op::and_, uint16_t>(); break;
      case 0x22: arith_reg_rm<Op::and_, uint8_t>(); break;
      case 0x23: arith_reg_rm<Op::and_, uint16_t>(); break;
      case 0x24: arith_acc_imm<Op::and_, uint8_t>(); break;
      case 0x25: arith_acc_imm<Op::and_, uint16_t>(); break;
      case 0x27: daa(); break;
      case 0x28: arith_rm_reg<Op::sub, uint8_t>(); break;
      case 0x29: arith_rm_reg<Op::sub, uint16_t>(); break;
      case 0x2A: arith_reg_rm<Op::sub, uint8_t>(); break;
      case 0x2B: arith_reg_rm<Op::sub, uint16_t>(); break;
      case 0x2C: arith_acc_imm<Op::sub, uint8_t>(); break;
      case 0x2D: arith_acc_imm<Op::sub, uint16_t>(); break;
      case 0x2F: das(); break;
      case 0x30: arith_rm_reg<Op::xor_, uint8_t>(); break;
      case 0x31: arith_rm_reg<Op::xor_, uint16_t>(); break;
      case 0x32: arith_reg_rm<Op::xor_, uint8_t>(); break;
      case 0x33: arith_reg_rm<Op::xor_, uint16_t>(); break;
      case 0x34: arith_acc_imm<Op::xor_, uint8_t>(); break;
      case 0x35: arith_acc_imm<Op::xor_, uint16_t>(); break;
      case 0x37: aaa(); break;
      case 0x38: arith_rm_reg<Op::cmp, uint8_t>(); break;
      case 0x39: arith_rm_reg<Op::cmp, uint16_t>(); break;
      case 0x3A: arith_reg_rm<Op::cmp, uint8_t>(); break;
      case 0x3B: arith_reg_rm<Op::cmp, uint16_t>(); break;
      case 0x3C: arith_acc_imm<Op::cmp, uint8_t>(); break;
      case 0x3D: arith_acc_imm<Op::cmp, uint16_t>(); break;
      case 0x3F: aas(); break;

      case 0x40:
      case 0x41:
      case 0x42:
      case 0x43:
      case 0x44:
      case 0x45:
      case 0x46:
      case 0x47: reg_[op & 7] = alu::inc<uint16_t>(flags_, reg_[op & 7]); break;
      case 0x48:
      case 0x49:
      case 0x4A:
      case 0x4B:
      case 0x4C:
      case 0x4D:
      case 0x4E:
      case 0x4F: reg_[op & 7] = alu::dec<uint16_t>(flags_, reg_[op & 7]); break;
      case 0x54: push_sp(); break;
      case 0x50:
      case 0x51:
      case 0x52:
      case 0x53:
      case 0x55:
      case 0x56:
      case 0x57: push16(reg_[op & 7]); break;
      case 0x58:
      case 0x59:
      case 0x5A:
      case 0x5B:
      case 0x5C:
      case 0x5D:
      case 0x5E:
      case 0x5F: {
        const uint16_t v = pop16();
        reg_[op & 7] = v;
        break;
      }

      // The 8086 decodes 60h-6Fh as the conditional jumps 70h-7Fh.
      case 0x60:
      case 0x61:
      case 0x62:
      case 0x63:
      case 0x64:
      case 0x65:
      case 0x66:
      case 0x67:
      case 0x68:
      case 0x69:
      case 0x6A:
      case 0x6B:
      case 0x6C:
      case 0x6D:
      case 0x6E:
      case 0x6F:
        if (traits_.has_186_instructions) {
          extension_60_6f(op);
        } else {
          jump_short_if(condition(op & 0x0F));
        }
        break;
      case 0x70:
      case 0x71:
      case 0x72:
      case 0x73:
      case 0x74:
      case 0x75:
      case 0x76:
      case 0x77:
      case 0x78:
      case 0x79:
      case 0x7A:
      case 0x7B:
      case 0x7C:
      case 0x7D:
      case 0x7E:
      case 0x7F: jump_short_if(condition(op & 0x0F)); break;

      case 0x80: group_immediate<uint8_t>(false); break;
      case 0x81: group_immediate<uint16_t>(false); break;
      case 0x82: group_immediate<uint8_t>(false); break;  // the same as 80h
      case 0x83: group_immediate<uint16_t>(true); break;
      case 0x84: {
        const Operand o = decode_modrm();
        alu::logic<uint8_t>(flags_, read_rm<uint8_t>(o) & reg8(o.reg));
        break;
      }
      case 0x85: {
        const Operand o = decode_modrm();
        alu::logic<uint16_t>(flags_, read_rm<uint16_t>(o) & reg16(o.reg));
        break;
      }
      case 0x86: {
        const Operand o = decode_modrm();
        const uint8_t v = read_rm<uint8_t>(o);
        write_rm<uint8_t>(o, reg8(o.reg));
        reg8(o.reg) = v;
        break;
      }
      case 0x87: {
        const Operand o = decode_modrm();
        const uint16_t v = read_rm<uint16_t>(o);
        write_rm<uint16_t>(o, reg16(o.reg));
        reg16(o.reg) = v;
        break;
      }
      case 0x88: {
        const Operand o = decode_modrm();
        write_rm<uint8_t>(o, reg8(o.reg));
        break;
      }
      case 0x89: {
        const Operand o = decode_modrm();
        write_rm<uint16_t>(o, reg16(o.reg));
        break;
      }
      case 0x8A: {
        const Operand o = decode_modrm();
        reg8(o.reg) = read_rm<uint8_t>(o);
        break;
      }
      case 0x8B: {
        const Operand o = decode_modrm();
        reg16(o.reg) = read_rm<uint16_t>(o);
        break;
      }
      case 0x8C: mov_segment_from(decode_modrm()); break;
      case 0x8D: lea(); break;
      case 0x8E: mov_segment_to(decode_modrm()); break;
      case 0x8F: pop_rm(); break;

      case 0x90: break;  // NOP (XCHG AX, AX)
      case 0x91:
      case 0x92:
      case 0x93:
      case 0x94:
      case 0x95:
      case 0x96:
      case 0x97: std::swap(reg_[AX], reg_[op & 7]); break;
      case 0x98: reg_[AX] = static_cast<uint16_t>(static_cast<int8_t>(reg8(AX))); break;  // CBW
      case 0x99: reg_[DX] = (reg_[AX] & 0x8000) != 0 ? 0xFFFF : 0; break;                 // CWD
      case 0x9A: {                                                                        // CALL far
        const uint16_t offset = fetch16();
        const uint16_t segment = fetch16();
        push16(sreg_[CS]);
        push16(ip_);
        jump_far(segment, offset);
        break;
      }
      case 0x9B: wait(); break;
      case 0x9C: push16(flags_); break;
      case 0x9D: set_flags(pop16()); break;
      case 0x9E:  // SAHF: SF, ZF, AF, PF and CF from AH
        flags_ = static_cast<uint16_t>((flags_ & 0xFF00) | (reg8(4) & 0xD5) | 0x02);
        break;
      case 0x9F: reg8(4) = static_cast<uint8_t>((flags_ & 0xD5) | 0x02); break;  // LAHF

      case 0xA0: reg8(AX) = read8(segment_base(data_segment()), fetch16()); break;
      case 0xA1: reg_[AX] = read16(segment_base(data_segment()), fetch16()); break;
      case 0xA2: write8(segment_base(data_segment()), fetch16(), reg8(AX)); break;
      case 0xA3: write16(segment_base(data_segment()), fetch16(), reg_[AX]); break;
      case 0xA4:
      case 0xA5:
      case 0xA6:
      case 0xA7:
      case 0xAA:
      case 0xAB:
      case 0xAC:
      case 0xAD:
      case 0xAE:
      case 0xAF: string_instruction(op); break;
      case 0xA8: alu::logic<uint8_t>(flags_, reg8(AX) & fetch8()); break;
      case 0xA9: alu::logic<uint16_t>(flags_, reg_[AX] & fetch16()); break;
      case 0xB0:
      case 0xB1:
      case 0xB2:
      case 0xB3:
      case 0xB4:
      case 0xB5:
      case 0xB6:
      case 0xB7: reg8(op & 7) = fetch8(); break;
      case 0xB8:
      case 0xB9:
      case 0xBA:
      case 0xBB:
      case 0xBC:
      case 0xBD:
      case 0xBE:
      case 0xBF: reg_[op & 7] = fetch16(); break;

      case 0xC0:
      case 0xC1:  // shifts by an immediate count; on the 8086 the same as C2h and C3h
        if (traits_.has_186_instructions) {
          if (op == 0xC0) {
            group_shift<uint8_t>(2);
          } else {
            group_shift<uint16_t>(2);
          }
          break;
        }
        [[fallthrough]];
      case 0xC2:
      case 0xC3: {  // RET near
        const uint16_t release = (op & 1) == 0 ? fetch16() : 0;
        const uint16_t target = pop16();
        reg_[SP] = static_cast<uint16_t>(reg_[SP] + release);
        jump_near(target);
        break;
      }
      case 0xC4: load_far_pointer(ES); break;
      case 0xC5: load_far_pointer(DS); break;
      case 0xC6: mov_rm_imm<uint8_t>(); break;
      case 0xC7: mov_rm_imm<uint16_t>(); break;
      case 0xC8:
      case 0xC9:  // ENTER and LEAVE; on the 8086 the same as CAh and CBh
        if (traits_.has_186_instructions) {
          if (op == 0xC8) {
            enter();
          } else {
            leave();
          }
          break;
        }
        [[fallthrough]];
      case 0xCA:
      case 0xCB: {  // RET far
        const uint16_t release = (op & 1) == 0 ? fetch16() : 0;
        const uint16_t offset = pop16();
        const uint16_t segment = pop16();
        reg_[SP] = static_cast<uint16_t>(reg_[SP] + release);
        jump_far(segment, offset);
        break;
      }
      case 0xCC: interrupt(3, ip_); break;
      case 0xCD: {
        const uint8_t vector = fetch8();
        interrupt(vector, ip_);
        break;
      }
      case 0xCE:
        if (flag_set(flag::OF)) interrupt(4, ip_);
        break;
      case 0xCF: iret(); break;

      case 0xD0: group_shift<uint8_t>(0); break;
      case 0xD1: group_shift<uint16_t>(0); break;
      case 0xD2: group_shift<uint8_t>(1); break;
      case 0xD3: group_shift<uint16_t>(1); break;
      case 0xD4: aam(fetch8()); break;
      case 0xD5: aad(fetch8()); break;
      case 0xD6: reg8(AX) = flag_set(flag::CF) ? 0xFF : 0x00; break;  // SALC (undocumented)
      case 0xD7: reg8(AX) = read8(segment_base(data_segment()), static_cast<uint16_t>(reg_[BX] + reg8(AX))); break;
      case 0xD8:
      case 0xD9:
      case 0xDA:
      case 0xDB:
      case 0xDC:
      case 0xDD:
      case 0xDE:
      case 0xDF: escape(op); break;

      case 0xE0: {  // LOOPNE
        reg_[CX] = static_cast<uint16_t>(reg_[CX] - 1);
        jump_short_if(reg_[CX] != 0 && !flag_set(flag::ZF));
        break;
      }
      case 0xE1: {  // LOOPE
        reg_[CX] = static_cast<uint16_t>(reg_[CX] - 1);
        jump_short_if(reg_[CX] != 0 && flag_set(flag::ZF));
        break;
      }
      case 0xE2: {  // LOOP
        reg_[CX] = static_cast<uint16_t>(reg_[CX] - 1);
        jump_short_if(reg_[CX] != 0);
        break;
      }
      case 0xE3: jump_short_if(reg_[CX] == 0); break;  // JCXZ
      case 0xE4: reg8(AX) = port_in<uint8_t>(fetch8()); break;
      case 0xE5: reg_[AX] = port_in<uint16_t>(fetch8()); break;
      case 0xE6: port_out<uint8_t>(fetch8(), reg8(AX)); break;
      case 0xE7: port_out<uint16_t>(fetch8(), reg_[AX]); break;
      case 0xE8: {
        const uint16_t displacement = fetch16();
        push16(ip_);
        jump_near(static_cast<uint16_t>(ip_ + displacement));
        break;
      }
      case 0xE9: {
        const uint16_t displacement = fetch16();
        jump_near(static_cast<uint16_t>(ip_ + displacement));
        break;
      }
      case 0xEA: {
        const uint16_t offset = fetch16();
        const uint16_t segment = fetch16();
        jump_far(segment, offset);
        break;
      }
      case 0xEB: jump_short_if(true); break;
      case 0xEC: reg8(AX) = port_in<uint8_t>(reg_[DX]); break;
      case 0xED: reg_[AX] = port_in<uint16_t>(reg_[DX]); break;
      case 0xEE: port_out<uint8_t>(reg_[DX], reg8(AX)); break;
      case 0xEF: port_out<uint16_t>(reg_[DX], reg_[AX]); break;

      case 0xF4: halt(); break;
      case 0xF5: flags_ ^= flag::CF; break;  // CMC
      case 0xF6: group_unary<uint8_t>(); break;
      case 0xF7: group_unary<uint16_t>(); break;
      case 0xF8: set_flag(flag::CF, false); break;
      case 0xF9: set_flag(flag::CF, true); break;
      case 0xFA: set_flag(flag::IF, false); break;
      case 0xFB:  // STI: interrupts are taken only after the next instruction
        if (!flag_set(flag::IF)) {
          set_flag(flag::IF, true);
          inhibit_interrupts_ = true;
          request_event_check();
        }
        break;
      case 0xFC: set_flag(flag::DF, false); break;
      case 0xFD: set_flag(flag::DF, true); break;
      case 0xFE: group_incdec_byte(); break;
      case 0xFF: group_word(); break;
    }
    if constexpr (TIMED) charge_timed(form);
    return;
  }
}

}  // namespace pc
