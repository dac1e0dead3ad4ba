// Straight runs of instructions timed as one (interpreter_timed_blocks.h): which instructions a
// run may hold, making one from the code, and charging one that ends in an operand-dependent
// instruction or is cut short.
#include <array>

#include "platform/processor/timing/interpreter_timed_blocks.h"

namespace pc {

// Whether the instruction may be in a run. Not the prefixes and the two-byte opcodes, which are
// timed with what follows them (block_form takes a segment prefix with its instruction); not HLT
// and WAIT, which idle on the clock, nor port I/O (and the 80286's INS and OUTS, on the 8088
// aliases of conditional jumps), whose devices read the clock as the instruction runs; not INT,
// INTO and IRET, whose services and flags the run loop must see; not MOV CS, which moves the code
// without a jump.
bool InterpreterCore::blockable(uint8_t op, uint8_t next) const {
  switch (op) {
    case 0x0F:
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x9B:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3:
    case 0xF4: return false;
    case 0x8E: return ((next >> 3) & 3) != CS;
    default: return true;
  }
}

namespace {

// What an instruction may write, for the guards of a block (TimedBlockGuards): bit r for the
// general register r (a byte register as its word), and these.
constexpr unsigned WRITES_MEMORY = 1u << 8;
constexpr unsigned WRITES_ANYTHING = 1u << 9;  // or what is not worked out: a guard after it is not made

constexpr unsigned reg_bit(unsigned r) { return 1u << r; }

// The register or memory a ModR/M operand names, of a byte (its word register) or a word.
unsigned rm_bit(uint8_t modrm, bool word) {
  if ((modrm >> 6) != 3) return WRITES_MEMORY;
  return reg_bit(word ? modrm & 7u : modrm & 3u);
}
unsigned reg_field_bit(uint8_t modrm, bool word) { return reg_bit(word ? (modrm >> 3) & 7u : (modrm >> 3) & 3u); }

// A memory operand by its ModR/M byte: which registers and displacement make its address, and how
// many bytes from there it covers.
struct MemoryOperand {
  uint8_t modrm = 0;  // 0: none known
  uint16_t displacement = 0;
  unsigned bytes = 0;

  static MemoryOperand of(const uint8_t* modrm_at, bool word) {
    const uint8_t modrm = modrm_at[0];
    const unsigned mod = modrm >> 6;
    MemoryOperand m;
    m.modrm = modrm;
    m.bytes = word ? 2 : 1;
    if (mod == 1) m.displacement = static_cast<uint16_t>(static_cast<int8_t>(modrm_at[1]));
    if (mod == 2 || (mod == 0 && (modrm & 7) == 6)) m.displacement = uint16_t(modrm_at[1] | modrm_at[2] << 8);
    return m;
  }
  // Whether the two may share a byte while their address registers hold still: they do not when
  // the same registers make both addresses (or both are direct) and their bytes lie apart.
  bool may_overlap(const MemoryOperand& other) const {
    const auto same_registers = [](uint8_t a, uint8_t b) {
      const bool direct_a = (a >> 6) == 0 && (a & 7) == 6;
      const bool direct_b = (b >> 6) == 0 && (b & 7) == 6;
      return (a & 7) == (b & 7) && direct_a == direct_b;
    };
    if (modrm == 0 || other.modrm == 0 || !same_registers(modrm, other.modrm)) return true;
    const uint16_t from_this = static_cast<uint16_t>(other.displacement - displacement);
    const uint16_t from_other = static_cast<uint16_t>(displacement - other.displacement);
    return from_this < bytes || from_other < other.bytes;
  }
};

// The memory operand an instruction a block holds writes through its ModR/M byte, if that is
// all the memory it writes (none known: it may write elsewhere).
MemoryOperand written_operand(const uint8_t* at) {
  if (at[0] == 0x26 || at[0] == 0x2E || at[0] == 0x36 || at[0] == 0x3E) return {};  // another segment
  const uint8_t op = at[0];
  const bool word = (op & 1) != 0;
  const bool rm_destination = (op < 0x40 && (op & 7) < 2) || (op >= 0x80 && op <= 0x83) || op == 0x86 || op == 0x87 ||
                              op == 0x88 || op == 0x89 || op == 0xC6 || op == 0xC7 || (op >= 0xD0 && op <= 0xD3) ||
                              op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
  const bool pushes = op == 0xFF && ((at[1] >> 3) & 7) == 6;  // PUSH r/m writes the stack
  if (!rm_destination || pushes || (at[1] >> 6) == 3) return {};
  return MemoryOperand::of(at + 1, op == 0x8C || op == 0x81 || op == 0x83 || word);
}

}  // namespace

namespace {

// What each one-byte opcode writes, of the instructions a block holds and the jumps that end one.
enum class Writes : uint8_t {
  anything,  // or what is not worked out
  nothing,
  rm,                // its ModR/M operand, of its width (opcode bit 0)
  rm_word,           // a word ModR/M operand
  reg_field,         // the register of its ModR/M reg field, of its width
  reg_field_word,    // a word register there
  rm_and_reg_field,  // both (XCHG)
  ax,
  dx,
  cx,
  di,
  si_di,
  ax_si,
  di_memory,
  si_di_memory,
  memory,
  sp,
  sp_memory,
  sp_rm,          // POP r/m
  opcode_reg,     // the word register in opcode bits 0-2
  opcode_reg8,    // the byte register there
  opcode_reg_sp,  // POP reg
  ax_opcode_reg,  // XCHG AX, reg
  alu_group,      // 80h-83h: CMP nothing, the others r/m
  unary_group,    // F6h, F7h: TEST nothing, NOT and NEG r/m, the multiplies and divides AX and DX
  incdec_group,   // FEh, FFh: INC and DEC r/m, PUSH r/m the stack, the others anything
};

struct WritesRow {
  uint8_t first;
  uint8_t last;
  Writes writes;
};

// clang-format off
constexpr WritesRow WRITES_ROWS[] = {
  {0x40, 0x4F, Writes::opcode_reg}, {0x50, 0x57, Writes::sp_memory}, {0x58, 0x5F, Writes::opcode_reg_sp},
  {0x70, 0x7F, Writes::nothing}, {0x80, 0x83, Writes::alu_group}, {0x84, 0x85, Writes::nothing},
  {0x86, 0x87, Writes::rm_and_reg_field}, {0x88, 0x89, Writes::rm}, {0x8A, 0x8B, Writes::reg_field},
  {0x8C, 0x8C, Writes::rm_word}, {0x8D, 0x8D, Writes::reg_field_word}, {0x8F, 0x8F, Writes::sp_rm},
  {0x90, 0x90, Writes::nothing}, {0x91, 0x97, Writes::ax_opcode_reg}, {0x98, 0x98, Writes::ax},
  {0x99, 0x99, Writes::dx}, {0x9C, 0x9C, Writes::sp_memory}, {0x9D, 0x9D, Writes::sp},
  {0x9E, 0x9E, Writes::nothing}, {0x9F, 0xA1, Writes::ax}, {0xA2, 0xA3, Writes::memory},
  {0xA4, 0xA5, Writes::si_di_memory}, {0xA6, 0xA7, Writes::si_di}, {0xA8, 0xA9, Writes::nothing},
  {0xAA, 0xAB, Writes::di_memory}, {0xAC, 0xAD, Writes::ax_si}, {0xAE, 0xAF, Writes::di},
  {0xB0, 0xB7, Writes::opcode_reg8}, {0xB8, 0xBF, Writes::opcode_reg}, {0xC6, 0xC7, Writes::rm},
  {0xD0, 0xD3, Writes::rm}, {0xD4, 0xD5, Writes::ax}, {0xD7, 0xD7, Writes::ax},
  {0xE0, 0xE2, Writes::cx}, {0xE3, 0xE3, Writes::nothing}, {0xE9, 0xE9, Writes::nothing},
  {0xEB, 0xEB, Writes::nothing}, {0xF5, 0xF5, Writes::nothing}, {0xF6, 0xF7, Writes::unary_group},
  {0xF8, 0xFD, Writes::nothing}, {0xFE, 0xFF, Writes::incdec_group},
};
// clang-format on

// 00h-3Fh: the eight operations' r/m,reg forms write r/m, their reg,r/m forms the register and
// their acc,imm forms the accumulator (CMP nothing); PUSH sreg the stack; the decimal adjusts AX;
// the prefixes, taken with what follows them, and POP sreg are left to "anything".
constexpr std::array<Writes, 256> WRITES = [] {
  std::array<Writes, 256> w{};
  for (unsigned op = 0; op < 0x40; ++op) {
    const bool cmp = (op & 0x38) == 0x38;
    switch (op & 7) {
      case 0:
      case 1: w[op] = cmp ? Writes::nothing : Writes::rm; break;
      case 2:
      case 3: w[op] = cmp ? Writes::nothing : Writes::reg_field; break;
      case 4:
      case 5: w[op] = cmp ? Writes::nothing : Writes::ax; break;
      case 6: w[op] = (op & 0x20) != 0 ? Writes::anything : Writes::sp_memory; break;
      default: w[op] = (op & 0x20) != 0 ? Writes::ax : Writes::anything; break;
    }
  }
  for (const WritesRow& row : WRITES_ROWS) {
    for (unsigned op = row.first; op <= row.last; ++op) w[op] = row.writes;
  }
  return w;
}();

}  // namespace

// What the instruction at `at` may write, of the instructions a block holds and the jumps that
// end one; anything else writes "anything".
unsigned InterpreterCore::block_writes(const uint8_t* at) {
  if (at[0] == 0x26 || at[0] == 0x2E || at[0] == 0x36 || at[0] == 0x3E) ++at;  // a segment prefix
  const uint8_t op = at[0];
  const uint8_t modrm = at[1];
  const bool word = (op & 1) != 0;
  const unsigned group_reg = (modrm >> 3) & 7;
  switch (WRITES[op]) {
    case Writes::anything: return WRITES_ANYTHING;
    case Writes::nothing: return 0;
    case Writes::rm: return rm_bit(modrm, word);
    case Writes::rm_word: return rm_bit(modrm, true);
    case Writes::reg_field: return reg_field_bit(modrm, word);
    case Writes::reg_field_word: return reg_field_bit(modrm, true);
    case Writes::rm_and_reg_field: return rm_bit(modrm, word) | reg_field_bit(modrm, word);
    case Writes::ax: return reg_bit(AX);
    case Writes::dx: return reg_bit(DX);
    case Writes::cx: return reg_bit(CX);
    case Writes::di: return reg_bit(DI);
    case Writes::si_di: return reg_bit(SI) | reg_bit(DI);
    case Writes::ax_si: return reg_bit(AX) | reg_bit(SI);
    case Writes::di_memory: return reg_bit(DI) | WRITES_MEMORY;
    case Writes::si_di_memory: return reg_bit(SI) | reg_bit(DI) | WRITES_MEMORY;
    case Writes::memory: return WRITES_MEMORY;
    case Writes::sp: return reg_bit(SP);
    case Writes::sp_memory: return reg_bit(SP) | WRITES_MEMORY;
    case Writes::sp_rm: return reg_bit(SP) | rm_bit(modrm, true);
    case Writes::opcode_reg: return reg_bit(op & 7u);
    case Writes::opcode_reg8: return reg_bit(op & 3u);
    case Writes::opcode_reg_sp: return reg_bit(op & 7u) | reg_bit(SP);
    case Writes::ax_opcode_reg: return reg_bit(AX) | reg_bit(op & 7u);
    case Writes::alu_group: return group_reg == 7 ? 0 : rm_bit(modrm, op == 0x81 || op == 0x83);
    case Writes::unary_group:
      if (group_reg < 2) return 0;
      return group_reg < 4 ? rm_bit(modrm, word) : reg_bit(AX) | reg_bit(DX);
    case Writes::incdec_group:
      if (group_reg < 2) return rm_bit(modrm, word);
      return op == 0xFF && group_reg == 6 ? reg_bit(SP) | WRITES_MEMORY : WRITES_ANYTHING;
  }
  return WRITES_ANYTHING;
}

// What the clocks of an instruction whose operands decide them read: the registers of its
// memory operand's address, and its multiplier or divisor (a register, or memory), its dividend,
// or its shift count in CL.
unsigned InterpreterCore::guard_reads(const FormTiming& form, const uint8_t* at) const {
  if (!timing_->opcodes[at[0]].has_modrm) return 0;  // MOV AX, [addr]: its address is code
  const uint8_t modrm = at[1];
  const unsigned mod = modrm >> 6;
  const unsigned rm = modrm & 7;
  static constexpr unsigned ADDRESS[8] = {reg_bit(BX) | reg_bit(SI),
                                          reg_bit(BX) | reg_bit(DI),
                                          reg_bit(BP) | reg_bit(SI),
                                          reg_bit(BP) | reg_bit(DI),
                                          reg_bit(SI),
                                          reg_bit(DI),
                                          reg_bit(BP),
                                          reg_bit(BX)};
  unsigned reads = mod == 3 || (mod == 0 && rm == 6) ? 0 : ADDRESS[rm];
  switch (form.kind) {
    case TimingKind::multiply:
    case TimingKind::divide:
      if (form.per_element == 0) break;
      reads |= rm_bit(modrm, form.word);
      if (form.kind == TimingKind::divide) reads |= reg_bit(AX) | (form.word ? reg_bit(DX) : 0);
      break;
    case TimingKind::shift_count:
      if ((at[0] & 0xFE) != 0xC0) reads |= reg_bit(CX);
      break;
    default: break;
  }
  return reads;
}

// The low bit of a memory operand's offset (the segment's base is even), by its ModR/M byte and
// the byte after it: a displacement's low byte, where it has one.
unsigned InterpreterCore::offset_parity(uint8_t modrm, uint8_t displacement_low) const {
  const unsigned mod = modrm >> 6;
  const unsigned rm = modrm & 7;
  if (mod == 0 && rm == 6) return displacement_low & 1u;  // a direct address
  static constexpr uint8_t BASE[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
  unsigned sum = reg_[BASE[rm]];
  if (rm < 4) sum += reg_[(rm & 1) != 0 ? DI : SI];
  if (mod != 0) sum += displacement_low;
  return sum & 1u;
}

// Whether each guarded instruction of the block at CS:IP adds what it did when the block was made.
bool InterpreterCore::guards_hold(const TimedBlock& block, const TimedBlockGuards& guards) {
  seg_override_ = -1;  // as each one's own decoding begins
  for (unsigned i = 0; i < block.guards; ++i) {
    const uint8_t* const at = code_ + ip_ + guards.at[i];
    if (((guards.address_parity_only >> i) & 1) != 0) {
      if ((offset_parity(at[1], at[2]) != 0 ? guards.odd_address_clocks[i] : 0) != guards.odd[i]) return false;
      continue;
    }
    uint32_t odd = 0;
    const uint32_t clocks = operand_clocks(at[0], at[1], static_cast<uint16_t>(ip_ + guards.at[i] + 1), odd);
    if (clocks != guards.clocks[i] || odd != guards.odd[i]) return false;
  }
  return true;
}

const InterpreterCore::TimedForm& InterpreterCore::filled_form(uint8_t op, uint8_t next) {
  const TimedForm& form = timed_forms_[(unsigned{op} << 8) | next];
  if ((form.flags & TIMED_UNFILLED) != 0) fill_timed_form(op, next);
  return form;
}

// The form of the instruction at `at` as a block holds it, or nullptr where it cannot. A segment
// prefix and a plain instruction after it are one, their form the one the decoder makes for it
// (timed_form_slow), made in `own`.
const InterpreterCore::TimedForm* InterpreterCore::block_form(const uint8_t* at, TimedForm& own) {
  const uint8_t op = at[0];
  if (op != 0x26 && op != 0x2E && op != 0x36 && op != 0x3E)
    return blockable(op, at[1]) ? &filled_form(op, at[1]) : nullptr;
  if (!blockable(at[1], at[2])) return nullptr;
  const TimedForm& form = filled_form(at[1], at[2]);
  if (form.flags != 0 || form.bus_half >= form.run_half || form_of(at[1], at[2]).kind == TimingKind::string)
    return nullptr;
  return timed_form_slow(at[1], at[2], 1, own);
}

// The plain instructions from `linear` (CS:IP) on that begin in its line or the next, with those
// whose clocks depend on operands that the instructions before them in it do not write (guarded:
// TimedBlockGuards), and the instruction after them if it is a jump, call or return or one whose
// clocks depend on its operands. The bytes of the instruction that ends the run without being in it are kept too, so
// that a run is made anew when code written there could let it go on.
void InterpreterCore::build_timed_block(TimedBlock& block, uint32_t linear) {
  block = TimedBlock{};
  block.linear = linear;
  block.stop = stop_.linear;
  const uint8_t* const code = code_ + ip_;
  unsigned bytes = 0;
  unsigned kept = 0;
  unsigned split_at = 0;
  uint32_t line = linear;
  QueueStep through;
  QueueStep first;
  TimedBlockGuards& guards = timed_block_guards_[TimedBlock::slot(linear)];
  guards = TimedBlockGuards{};
  unsigned writes = 0;       // by its instructions so far
  bool two_steps = false;    // one of them takes a second step of the budget
  unsigned guards_read = 0;  // by its guarded ones
  // The memory its instructions write, while each is an operand of known address; and what its
  // guarded ones read there. A loop over it may skip the guards if none of the one overlaps the
  // other.
  constexpr unsigned MAX_OPERANDS = 8;
  MemoryOperand written[MAX_OPERANDS];
  MemoryOperand read[TimedBlockGuards::MAX];
  unsigned writes_known = 0;
  unsigned reads_known = 0;
  bool memory_unknown = false;
  const auto note_writes = [&](const uint8_t* at) {
    const unsigned w = block_writes(at);
    writes |= w;
    if ((w & WRITES_MEMORY) == 0) return;
    const MemoryOperand m = written_operand(at);
    if (m.modrm == 0 || writes_known == MAX_OPERANDS) {
      memory_unknown = true;
    } else {
      written[writes_known++] = m;
    }
  };
  for (;;) {
    if (!TimedBlock::same_line(line, linear + bytes)) {
      if (block.split) {
        block.refreshes = true;
        break;
      }
      block.split = true;
      split_at = bytes;
      line = linear + bytes;
      first = through;
      through = QueueStep{};
    }
    if ((bytes > 0 && linear + bytes == stop_.linear) || bytes == TimedBlock::MAX_BYTES) break;
    kept = bytes + 3;  // what block_form reads
    TimedForm own;
    const TimedForm* const made = block_form(code + bytes, own);
    if (made == nullptr) break;
    const TimedForm& form = *made;
    if (bytes + form.length > TimedBlock::MAX_BYTES) break;
    const int64_t wait = form.wait_half + word_end_wait(linear + bytes + form.length);
    const QueueStep step = QueueStep::instruction(form.needed_half, wait, form.run_half, form.bus_half, queue_half_);
    if (form.flags == 0) {
      const uint8_t op = code[bytes];
      if ((op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF)) two_steps = true;  // a string instruction
      ++block.plain;
      through = through.then(step);
      note_writes(code + bytes);
      bytes += form.length;
      continue;
    }
    block.last = static_cast<uint8_t>(bytes);
    const bool eu_loop = (form.flags & TIMED_EU_LOOP) != 0;
    // A multiply's, divide's or shift's loop is followed by the refresh, as the first part of a
    // split block is: a block holds one only where it has not split.
    if ((form.flags & ~TIMED_EU_LOOP) == TIMED_BEFORE && block.guards < TimedBlockGuards::MAX &&
        !(eu_loop && block.split)) {
      const uint8_t* const at = code + bytes;
      const unsigned reads = guard_reads(form_of(at[0], at[1]), at);
      uint32_t odd = 0;
      seg_override_ = -1;  // as its own decoding begins
      const uint32_t clocks = (writes & (reads | WRITES_ANYTHING)) == 0
                                  ? operand_clocks(at[0], at[1], uint16_t(ip_ + bytes + 1), odd)
                                  : 0x100;
      if (clocks <= 0xFF) {
        guards.at[block.guards] = static_cast<uint8_t>(bytes);
        guards.clocks[block.guards] = static_cast<uint8_t>(clocks);
        guards.odd[block.guards] = static_cast<uint8_t>(odd);
        const FormTiming& timing = form_of(at[0], at[1]);
        const bool data_dependent =
            timing.kind == TimingKind::shift_count ||
            ((timing.kind == TimingKind::multiply || timing.kind == TimingKind::divide) && timing.per_element != 0);
        if (!data_dependent && timing_->opcodes[at[0]].has_modrm && at[1] < 0xC0) {
          guards.address_parity_only |= static_cast<uint8_t>(1u << block.guards);
          guards.odd_address_clocks[block.guards] = static_cast<uint8_t>(
              timing.word && timing_->odd_word_clocks != 0
                  ? timing_->odd_word_clocks * (timing.mem_bus_clocks / timing_->bus_transfer_clocks)
                  : 0);
        }
        ++block.guards;
        guards_read |= reads;
        if ((reads & WRITES_MEMORY) != 0) read[reads_known++] = MemoryOperand::of(at + 1, form_of(at[0], at[1]).word);
        ++block.plain;
        through = through.then(QueueStep::instruction(form.needed_half, wait, form.run_half + 2 * clocks,
                                                      form.bus_half + 2 * odd, queue_half_));
        note_writes(at);
        bytes += form.length;
        if (eu_loop) {
          block.split = true;
          split_at = bytes;
          first = through;
          through = QueueStep{};
        }
        continue;
      }
    }
    if ((form.flags & ~TIMED_EU_LOOP) == TIMED_BEFORE) {
      block.ending = TimedBlock::Ending::operands;
      block.operands_needed_half = form.needed_half;
      block.operands_wait_half = static_cast<int16_t>(wait);
      block.operands_run_half = form.run_half;
      block.operands_bus_half = form.bus_half;
      bytes += form.length;
      kept = bytes;
      break;
    }
    // A conditional jump to the next instruction (a displacement of 0) empties the queue whether
    // taken or not, which only the per-instruction timing tells.
    const bool conditional = form.flags == TIMED_AFTER_IF_STAYED && code[bytes + form.length - 1] != 0;
    if (conditional || form.flags == TIMED_REFETCH) {
      block.ending = TimedBlock::Ending::jump;
      block.refreshes = true;
      guards.counted_loop =
          conditional && code[bytes] == 0xE2 && !two_steps && (writes & (reg_bit(CX) | WRITES_ANYTHING)) == 0;
      note_writes(code + bytes);
      block.transfer_run_half = form.run_half;
      block.transfers = !conditional;
      // Taken, it waits as charge_transfer has it wait.
      const QueueStep taken = through.then(QueueStep::instruction(form.needed_half, wait + transfer_cycle_wait_half_,
                                                                  form.run_half, form.bus_half, queue_half_));
      block.taken_hh = StoredQueueStep::stored(taken.hh);
      block.taken_hq = StoredQueueStep::stored(taken.hq);
      bytes += form.length;
      if (conditional) {
        through = through.then(QueueStep::instruction(form.needed_half, wait, form.stayed_run_half,
                                                      std::min(form.bus_half, form.stayed_run_half), queue_half_));
      } else {
        // A transfer to the next instruction refetches there all the same. A segment starts at a
        // multiple of 16, so the target's offset is odd where its linear address is.
        const int64_t fetched = refetched_half_[(linear + bytes) & 1];
        through = {taken.hh, taken.hq, taken.hh - fetched, taken.hq - fetched};
      }
      kept = bytes;
    }
    break;
  }
  if (block.split && bytes == split_at) {
    // Nothing of the next line joined it: it ends at its line's end.
    block.split = false;
    block.refreshes = true;
    through = first;
  }
  bool memory_apart = !memory_unknown;
  for (unsigned r = 0; r < reads_known; ++r) {
    for (unsigned w = 0; w < writes_known; ++w) memory_apart = memory_apart && !read[r].may_overlap(written[w]);
  }
  const unsigned clashes = (guards_read & writes & ~WRITES_MEMORY) | (writes & WRITES_ANYTHING);
  guards.invariant = clashes == 0 && ((guards_read & writes & WRITES_MEMORY) == 0 || memory_apart);
  block.first = StoredQueueStep(first);
  block.through = StoredQueueStep(through);
  block.bytes = static_cast<uint8_t>(bytes);
  block.instructions = static_cast<uint8_t>(block.plain + (block.ending != TimedBlock::Ending::none ? 1 : 0));
  block.keep(code, std::min(kept, TimedBlock::MAX_BYTES));
}

// A block ending in an instruction whose operands add `clocks` to its form, `odd` of them on the
// bus: its plain instructions as one step, then the ending as the per-instruction timing charges
// it (a fault, which moves, as a transfer), with the refresh after it if its operands' clocks are
// `eu_loop`'s (TIMED_EU_LOOP) or it ends its line.
void InterpreterCore::charge_operands_ending(const TimedBlock& block, uint32_t linear, uint32_t clocks, uint32_t odd,
                                             bool eu_loop) {
  if (block.split) charge_first_line(block);
  const int64_t h = half_cycles_;
  const int64_t q = queue_empty_half_;
  half_cycles_ = block.through.clock_after(h, q);
  queue_empty_half_ = block.through.queue_after(h, q);
  const int64_t run = block.operands_run_half + 2 * int64_t{clocks};
  const int64_t bus = block.operands_bus_half + 2 * int64_t{odd};
  if (cs_base_ + ip_ != linear + block.bytes) {
    charge_transfer(block.operands_needed_half, block.operands_wait_half, run, bus);
  } else {
    advance(block.operands_needed_half, block.operands_wait_half, run, bus);
    const bool line_end = !TimedBlock::same_line(linear + block.last, linear + block.bytes);
    if (half_cycles_ >= next_refresh_half_ && (eu_loop || line_end)) refresh();
  }
}

// A run that stopped after its instruction `ran` (from 0), which faulted or left the budget
// spent: it and the ones before it, each by its form, and the refresh where the whole run would
// have charged it. The forms are those of the bytes the run was made from, which are the ones it
// ran: an instruction that writes over one before it stops the run (queued_write), and a guarded
// one adds what its guard holds, which it added as it ran. A service entered from a fault may have
// made another run in its slot; the code at `code` is then read as it is now, without guards.
void InterpreterCore::charge_block_cut_short(const TimedBlock& block, const uint8_t* code, uint32_t linear,
                                             unsigned ran) {
  uint8_t kept[TimedBlock::MAX_BYTES + 2] = {};  // and room for block_form's look past the last
  const TimedBlockGuards* guards = nullptr;
  if (block.linear == linear) {
    std::memcpy(kept, &block.code, TimedBlock::MAX_BYTES);
    code = kept;
    guards = &timed_block_guards_[TimedBlock::slot(linear)];
  }
  unsigned at = 0;
  unsigned guard = 0;
  for (unsigned i = 0; i <= ran; ++i) {
    TimedForm own;
    const TimedForm* const made = block_form(code + at, own);
    const TimedForm& form = made != nullptr ? *made : filled_form(code[at], code[at + 1]);
    const unsigned began = at;
    at += form.length;
    int64_t run_half = form.run_half;
    int64_t bus_half = form.bus_half;
    if (guards != nullptr && guard < block.guards && guards->at[guard] == began) {
      run_half += 2 * int64_t{guards->clocks[guard]};
      bus_half += 2 * int64_t{guards->odd[guard]};
      ++guard;
    }
    const int64_t wait = form.wait_half + word_end_wait(linear + at);
    if (i == ran && cs_base_ + ip_ != linear + at) {
      charge_transfer(form.needed_half, wait, run_half, bus_half);
      return;
    }
    advance(form.needed_half, wait, run_half, bus_half);
    const bool line_end = !TimedBlock::same_line(linear + began, linear + at);
    if ((line_end || (form.flags & TIMED_EU_LOOP) != 0) && half_cycles_ >= next_refresh_half_) refresh();
  }
}

}  // namespace pc
