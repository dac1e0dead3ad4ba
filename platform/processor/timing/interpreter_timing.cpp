// Cycle timing of a reference machine: what the decoder's timing (interpreter_timing.h) leaves to
// functions of their own: the table of forms as it fills, the cycles that depend on the data and on
// odd addresses, jumps taken or not, and a long REP charged while it runs.
#include <algorithm>

#include "platform/processor/timing/interpreter_timing.h"

namespace pc {

namespace {

// The 1 bits of a byte or word, in a few operations rather than the library call that std::popcount
// is on a processor without a count instruction.
unsigned bits_set(uint16_t v) {
  uint32_t x = v;
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return (x + (x >> 8)) & 0x1F;
}

}  // namespace

void InterpreterCore::set_timing(const MachineTiming* timing) {
  timing_ = timing;
  half_cycles_ = 0;
  queue_empty_half_ = 0;
  untimed_escapes_ = 0;
  // Untimed: no queue or refresh to charge, no forms or blocks, and the prefetch window of the
  // processor's own queue.
  queue_half_ = 0;
  word_fetch_half_ = 0;
  transfer_cycle_wait_half_ = 0;
  refresh_period_half_ = 0;
  refresh_half_ = 0;
  next_refresh_half_ = INT64_MAX;
  timed_forms_ = nullptr;
  timed_blocks_ = nullptr;
  timed_block_guards_ = nullptr;
  watched_behind_ = 0;
  watched_bytes_ = traits_.queue_bytes;
  if (timing != nullptr) {
    queue_half_ = int64_t{timing->queue_bytes} * timing->half_clocks_per_byte;
    refresh_period_half_ = 2 * int64_t{timing->refresh_period_clocks};
    if (refresh_period_half_ != 0) next_refresh_half_ = refresh_period_half_;
    refresh_half_ = 2 * int64_t{timing->refresh_clocks};
    // A 16-bit bus fetches whole words at even addresses: at an odd target the first bus cycle
    // brings one byte of the instruction, not two.
    refetched_half_[0] = timing->transfer_fetched_half;
    refetched_half_[1] =
        timing->transfer_fetched_half - (timing->odd_word_clocks != 0 ? timing->half_clocks_per_byte : 0);
    word_fetch_half_ = timing->odd_word_clocks != 0 ? timing->half_clocks_per_byte : 0;
    transfer_cycle_wait_half_ = timing->transfer_cycle_wait_half;
    timed_forms_ = std::make_unique_for_overwrite<TimedForm[]>(256 * 256);
    TimedForm unfilled;
    unfilled.flags = TIMED_BEFORE | TIMED_UNFILLED;
    std::fill_n(timed_forms_.get(), 256 * 256, unfilled);
    timed_blocks_ = std::make_unique<TimedBlock[]>(TimedBlock::SLOTS);
    timed_block_guards_ = std::make_unique<TimedBlockGuards[]>(TimedBlock::SLOTS);
    // The window reaches as far as a block, ahead and behind (in_prefetch_window).
    watched_behind_ = TimedBlock::MAX_BYTES;
    watched_bytes_ = TimedBlock::MAX_BYTES + std::max(unsigned{traits_.queue_bytes}, TimedBlock::MAX_BYTES);
  }
  window_base_ = cs_base_ - watched_behind_;
}

const InterpreterCore::TimedForm* InterpreterCore::timed_form_slow(uint8_t op, uint8_t next, unsigned prefixes,
                                                                   TimedForm& own) {
  const TimedForm* form = &timed_forms_[(unsigned{op} << 8) | next];
  if ((form->flags & TIMED_UNFILLED) != 0) fill_timed_form(op, next);
  if (((form->flags & TIMED_BEFORE) | prefixes) == 0) return form;
  own = *form;
  // A string instruction's REP, a form whose transfers outlast its clocks and a run of prefixes
  // longer than a form's length, from the machine's table; the rest add to their form what the
  // prefixes, the data and odd addresses cost.
  if (form_of(op, next).kind == TimingKind::string || form->bus_half >= form->run_half || prefixes > 0xFF) {
    before_timed(own, op, next, prefixes);
    return &own;
  }
  const MachineTiming& t = *timing_;
  uint32_t clocks = prefixes * t.prefix_clocks;
  uint32_t odd = 0;
  if ((form->flags & TIMED_BEFORE) != 0) clocks += operand_clocks(op, next, ip_, odd);
  const int64_t run_half = int64_t{own.run_half} + 2 * int64_t{clocks};
  if (run_half > INT16_MAX) {
    before_timed(own, op, next, prefixes);
    return &own;
  }
  own.needed_half = static_cast<int16_t>(own.needed_half + prefixes * t.half_clocks_per_byte);
  own.wait_half = static_cast<int16_t>(own.wait_half + prefixes * (t.half_clocks_per_byte - t.next_byte_half));
  own.run_half = static_cast<int16_t>(run_half);
  own.bus_half = static_cast<int16_t>(own.bus_half + 2 * odd);
  own.length = static_cast<uint8_t>(std::min(own.length + prefixes, 0xFFu));
  finish_form(own, op);
  return &own;
}

// A move, or a kind whose time its run decides (a transfer is charged before it comes here).
void InterpreterCore::charge_timed_slow(TimedForm form, bool moved) {
  bool refetch = moved;
  const unsigned after = moved ? TIMED_AFTER : TIMED_AFTER | TIMED_AFTER_IF_STAYED;
  // A conditional jump here has stayed: its opcode is the byte before its displacement.
  if ((form.flags & after) != 0) refetch = after_timed(form, code_[static_cast<uint16_t>(ip_ - 2)], moved);
  // A REP's elements have been charged, its bytes with them (charge_string_so_far).
  const int64_t wait = form.wait_half + (form.needed_half != 0 ? word_end_wait(insn_ip_ + form.length) : 0);
  if (refetch) {
    charge_transfer(form.needed_half, wait, form.run_half, form.bus_half);
  } else {
    charge(form.needed_half, wait, form.run_half, form.bus_half);
  }
}

void InterpreterCore::charge_interrupt_entry() { charge_transfer(0, 0, 2 * int64_t{timing_->interrupt_clocks}, 0); }

const FormTiming& InterpreterCore::form_of(uint8_t op, uint8_t next) const {
  const FormTiming& form = timing_->opcodes[op];
  if (form.has_modrm && form.kind == TimingKind::group) return timing_->groups[form.alternate * 8u + ((next >> 3) & 7)];
  return form;
}

// The clocks and bus clocks of `op` followed by `next` from the machine's table (the opcode's
// row, or its group's row for the ModR/M byte's reg field, with the operand's mode and effective
// address), and its length.
unsigned InterpreterCore::form_cycles(uint8_t op, uint8_t next, uint32_t& clocks, uint32_t& bus) const {
  const MachineTiming& t = *timing_;
  const FormTiming& opcode = t.opcodes[op];
  const FormTiming& form = form_of(op, next);
  unsigned length = 1 + opcode.immediate_bytes;
  clocks = form.clocks;
  bus = form.bus_clocks;
  if (opcode.has_modrm) {
    // A group's row adds the immediate of its own form (TEST r/m, imm of F6h and F7h).
    length += 1 + timing_detail::DISPLACEMENT_BYTES[next] + (&form != &opcode ? form.immediate_bytes : 0);
    if (next < 0xC0) {
      clocks = form.mem_clocks + t.effective_address[next];
      bus = form.mem_bus_clocks;
    }
  }
  return length;
}

void InterpreterCore::fill_timed_form(uint8_t op, uint8_t next) {
  const MachineTiming& t = *timing_;
  const FormTiming& form = form_of(op, next);
  uint32_t clocks = 0;
  uint32_t bus = 0;
  const unsigned length = form_cycles(op, next, clocks, bus);
  const bool odd_word = t.odd_word_clocks != 0 && form.word &&
                        (t.opcodes[op].has_modrm ? next < 0xC0 : (op == 0xA1 || op == 0xA3));  // and MOV AX, [addr]
  const bool data_dependent =
      form.kind == TimingKind::shift_count ||
      ((form.kind == TimingKind::multiply || form.kind == TimingKind::divide) && form.per_element != 0);
  TimedForm timed;
  timed.needed_half = static_cast<int16_t>(length * t.half_clocks_per_byte);
  timed.wait_half = static_cast<int16_t>(timed.needed_half - (length - 1) * t.next_byte_half);
  timed.run_half = static_cast<int16_t>(2 * clocks);
  timed.bus_half = static_cast<int16_t>(2 * std::min(clocks, bus));
  timed.length = static_cast<uint8_t>(length);
  // A string instruction without REP takes its form's clocks, but for a word at an odd address:
  // where that costs nothing it is as plain as any other (a REP is a prefix, seen before it).
  const bool odd_string = form.kind == TimingKind::string && form.word && t.odd_word_clocks != 0;
  unsigned flags = (data_dependent || odd_word || odd_string) ? TIMED_BEFORE : 0;
  const bool loop =
      form.kind == TimingKind::multiply || form.kind == TimingKind::divide || form.kind == TimingKind::shift_count;
  if ((flags & TIMED_BEFORE) != 0 && loop) flags |= TIMED_EU_LOOP;
  if (odd_string) flags |= TIMED_AFTER | TIMED_STRING;
  if (form.kind == TimingKind::escape) flags |= TIMED_AFTER;
  if (form.kind == TimingKind::conditional) flags |= TIMED_AFTER_IF_STAYED;
  if (form.kind == TimingKind::transfer) flags |= TIMED_REFETCH;
  timed.flags = static_cast<uint8_t>(flags);
  wait_for_fetch_cycle(timed, op, next, length);
  preempt_fetch(timed, op, next);
  finish_form(timed, op);
  timed_forms_[(unsigned{op} << 8) | next] = timed;
}

// Before it runs: the prefixes, and the cycles that depend on the operands or their addresses.
void InterpreterCore::before_timed(TimedForm& timed, uint8_t op, uint8_t next, unsigned prefixes) {
  const MachineTiming& t = *timing_;
  const FormTiming& form = form_of(op, next);
  uint32_t clocks = 0;
  uint32_t bus = 0;
  const unsigned length = form_cycles(op, next, clocks, bus) + prefixes;
  const auto half = [](uint64_t v) { return static_cast<int16_t>(std::min<uint64_t>(v, INT16_MAX)); };
  timed.needed_half = half(uint64_t{length} * t.half_clocks_per_byte);
  timed.wait_half = half(uint64_t{length} * t.half_clocks_per_byte - uint64_t{length - 1} * t.next_byte_half);
  clocks += prefixes * t.prefix_clocks;
  uint32_t odd = 0;
  clocks += operand_clocks(op, next, ip_, odd);
  bus += odd;
  if (form.kind == TimingKind::string) {
    // With REP, the base and the elements once they have run (after_timed).
    timed.flags |= TIMED_AFTER | TIMED_STRING;
    const uint8_t odd_element = static_cast<uint8_t>(odd_string_clocks(form, op) + video_string_clocks(form, op));
    timed_cx_ = reg_[CX];
    timed_string_ = &form;
    timed_string_base_ = prefixes * t.prefix_clocks + form.alternate;
    timed_odd_element_ = odd_element;
    timed_string_begun_ = false;
    timed_string_refresh_owed_ = 0;
    timed_string_fetch_half_ = timed.needed_half;
    timed_string_wait_half_ = static_cast<int16_t>(timed.wait_half + word_end_wait(insn_ip_ + length));
    if (rep_ == 0) {
      clocks += odd_element;
      bus += odd_element;
    }
  }
  timed.run_half = half(2 * uint64_t{clocks});
  timed.bus_half = static_cast<int16_t>(timed.run_half - half(2 * uint64_t{clocks > bus ? clocks - bus : 0}));
  timed.length = static_cast<uint8_t>(std::min(length, 0xFFu));
  if (form.kind != TimingKind::string || rep_ == 0) {
    wait_for_fetch_cycle(timed, op, next, length);
    preempt_fetch(timed, op, next);
  }
  finish_form(timed, op);
}

namespace {

// Whether the form reads memory or a port for the execution unit, which waits for the data before
// it goes on (a write it hands to the bus unit and goes on). Transfers and jumps refetch, and their
// published times include their reads.
bool reads_memory(const FormTiming& form, bool has_modrm, uint8_t op, uint8_t next) {
  if (form.kind == TimingKind::transfer || form.kind == TimingKind::conditional || form.kind == TimingKind::escape)
    return false;
  if (has_modrm) {
    if (next >= 0xC0) return op == 0x8F && form.bus_clocks != 0;  // POP r16 by its ModR/M form
    switch (op) {
      case 0x88:  // MOV r/m, reg
      case 0x89:
      case 0x8C:  // MOV r/m, sreg
      case 0xC6:  // MOV r/m, imm
      case 0xC7: return false;
      default: return form.mem_bus_clocks != 0;
    }
  }
  switch (op) {
    case 0x07:  // POP ES, SS, DS and the 8088's POP CS
    case 0x17:
    case 0x1F:
    case 0x0F:
    case 0x9D:  // POPF
    case 0xA0:  // MOV acc, [addr]
    case 0xA1:
    case 0xA4:  // MOVS, CMPS, LODS, SCAS
    case 0xA5:
    case 0xA6:
    case 0xA7:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
    case 0xD7:  // XLAT
    case 0xE4:  // IN
    case 0xE5:
    case 0xEC:
    case 0xED: return true;
    default: return (op & 0xF8) == 0x58;  // POP reg16
  }
}

}  // namespace

// The 8088's bus unit runs a fetch cycle, once begun, to its end, and an operand cycle the
// execution unit asks for meanwhile waits for it (Intel, "The 8086 Family User's Manual", 1979,
// ch. 2: the bus interface unit completes an instruction fetch in progress before it starts the
// operand's read or write; the 8088's four T-states of a bus cycle and the bus unit's choice of a
// prefetch in the cycle before: "The Complete Bus Logic of the Intel 8088", martypc.blogspot.com,
// 2024). The published times assume a free
// bus. An instruction that begins with the queue full sets the bus refilling as it takes its
// bytes, a 4-clock cycle each, so a read it asks for before they are all replaced waits for the
// cycle under way; the tables do not say at which clock of the instruction the request falls
// (after its bytes and its effective address at the earliest, which is where the model looks),
// so it waits half a cycle less half a clock on average, the mean of 0 to 3 clocks. A write does
// not hold the execution unit up, and where the instruction waited for its bytes the bus's phase
// is set by the fetch and not by the instruction, which the model does not follow: no wait there
// (a loop of DEC BYTE [mem] after a jump measures the published time, Zen of Assembly Language,
// ch. 4). The wait is added to the clocks after a full queue and taken off the clocks before a
// start that waited for the bytes, so the queue's step stays linear (timed_block.h).
void InterpreterCore::wait_for_fetch_cycle(TimedForm& timed, uint8_t op, uint8_t next, unsigned length) const {
  const MachineTiming& t = *timing_;
  if (t.fetch_cycle_wait_half == 0) return;
  const FormTiming& form = form_of(op, next);
  const bool modrm = t.opcodes[op].has_modrm;
  if (!reads_memory(form, modrm, op, next)) return;
  const int request =
      int(length - 1) * t.next_byte_half + (modrm && next < 0xC0 ? 2 * int{t.effective_address[next]} : 0);
  const int refill = int(length) * t.half_clocks_per_byte;
  if (request >= refill) return;
  timed.run_half = static_cast<int16_t>(timed.run_half + t.fetch_cycle_wait_half);
  timed.wait_half = static_cast<int16_t>(timed.wait_half - t.fetch_cycle_wait_half);
}

// The 8088's bus unit decides on its next prefetch at the end of T2 of the fetch cycle under way,
// when the queue will have room after it; a transfer the execution unit asks for after that
// preempts the prefetch once it has begun, and the bus loses the 2 clocks before the transfer's
// own cycle starts ("The Complete Bus Logic of the Intel 8088", martypc.blogspot.com, 2024, from
// the bus delays observed on a real 8088; K. Shirriff, "Talking to memory:
// inside the Intel 8088 processor's bus interface state machine", righto.com, 2024, from the
// chip: the state machine goes back to its start state for the preempting access). Where the
// request falls in the fetch cycle is not published: half the requests fall after the decision,
// 1 clock lost on average for each, which holds the bus and so costs where the bus is the bound
// (a word's second byte follows its first without a new request; a REP's elements run with the
// queue full, a jump's transfers are in its published time).
void InterpreterCore::preempt_fetch(TimedForm& timed, uint8_t op, uint8_t next) const {
  const MachineTiming& t = *timing_;
  if (t.preempted_fetch_half == 0) return;
  const FormTiming& form = form_of(op, next);
  if (form.kind == TimingKind::transfer || form.kind == TimingKind::conditional || form.kind == TimingKind::escape)
    return;
  const unsigned bus = t.opcodes[op].has_modrm && next < 0xC0 ? form.mem_bus_clocks : form.bus_clocks;
  const unsigned per_request = form.word ? t.bus_transfer_clocks : t.half_clocks_per_byte / 2u;
  const unsigned requests = bus / per_request;
  timed.bus_half =
      static_cast<int16_t>(std::min<int>(timed.run_half, timed.bus_half + int(requests * t.preempted_fetch_half)));
}

// What follows from a form's cycles and length: a conditional jump not taken saves the difference
// of its two published times (its own transfers stay within the shorter one), and the length by
// which an instruction that needs no work after it has run.
void InterpreterCore::finish_form(TimedForm& timed, uint8_t op) const {
  const FormTiming& form = timing_->opcodes[op];
  const int saved = form.kind == TimingKind::conditional ? 2 * (int{form.clocks} - int{form.alternate}) : 0;
  timed.stayed_run_half = static_cast<int16_t>(timed.run_half - saved);
  timed.fast_length = (timed.flags & TIMED_SLOW_AFTER) != 0 ? 0x10000u : timed.length;
}

// After it has run, for the kinds whose time it decides: whether it refetches, and its clocks.
bool InterpreterCore::after_timed(TimedForm& timed, uint8_t op, bool moved) {
  if ((timed.flags & TIMED_AFTER_IF_STAYED) != 0) {
    // A conditional jump that has not moved: not taken, unless to the instruction after it (a
    // displacement of 0, its last byte), which empties the queue all the same. INTO taken always
    // moves. LOOP has decremented CX; JCXZ leaves it.
    const uint16_t cx_before = static_cast<uint16_t>(reg_[CX] + ((op & 0xFC) == 0xE0 && op != 0xE3 ? 1 : 0));
    const bool taken = op != 0xCE && code_[static_cast<uint16_t>(insn_ip_ + timed.length - 1)] == 0 &&
                       conditional_taken(op, cx_before);
    if (!taken) {
      timed.run_half = timed.stayed_run_half;
      timed.bus_half = std::min(timed.bus_half, timed.stayed_run_half);
    }
    return taken;
  }
  if ((timed.flags & TIMED_STRING) != 0) {
    if (rep_ != 0) {
      charge_string_so_far();
      timed.needed_half = timed.wait_half = timed.run_half = timed.bus_half = 0;
    }
    return moved;
  }
  if (coprocessor_ != nullptr) ++untimed_escapes_;  // a coprocessor instruction
  return moved;
}

// The r/m operand as it is before the instruction runs (a multiplier, a divisor).
[[gnu::always_inline]] inline uint16_t InterpreterCore::peek_operand(uint8_t modrm, uint16_t displacement_ip,
                                                                     bool word) const {
  const unsigned mod = modrm >> 6;
  const unsigned rm = modrm & 7;
  if (mod == 3) {
    if (word) return reg_[rm];
    return reinterpret_cast<const uint8_t*>(reg_.data())[((rm & 3) << 1) | (rm >> 2)];
  }
  unsigned segment = 0;
  const uint16_t offset = peek_offset(modrm, displacement_ip, segment);
  return word ? read16(segment_base(segment), offset) : read8(segment_base(segment), offset);
}

// The offset and segment of a memory operand, before the decoder has read its displacement.
[[gnu::always_inline]] inline uint16_t InterpreterCore::peek_offset(uint8_t modrm, uint16_t displacement_ip,
                                                                    unsigned& segment) const {
  const unsigned mod = modrm >> 6;
  const unsigned rm = modrm & 7;
  static constexpr uint8_t BASE[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
  static constexpr int8_t INDEX[8] = {SI, DI, SI, DI, -1, -1, -1, -1};
  uint16_t offset = 0;
  segment = (rm == 2 || rm == 3 || (rm == 6 && mod != 0)) ? SS : DS;
  const uint16_t d16 = static_cast<uint16_t>(code_[displacement_ip] | (code_[uint16_t(displacement_ip + 1)] << 8));
  if (mod == 0 && rm == 6) {
    offset = d16;
  } else {
    offset = reg_[BASE[rm]];
    if (INDEX[rm] >= 0) offset = static_cast<uint16_t>(offset + reg_[INDEX[rm]]);
    if (mod == 1) offset = static_cast<uint16_t>(offset + static_cast<int8_t>(code_[displacement_ip]));
    if (mod == 2) offset = static_cast<uint16_t>(offset + d16);
  }
  if (seg_override_ >= 0) segment = static_cast<unsigned>(seg_override_);
  return offset;
}

// What the operands add to the form of `op` and `next` (the byte at `next_ip`) before it runs:
// the clocks that depend on the data, and those of words at odd addresses (`odd`, which also hold
// the bus).
uint32_t InterpreterCore::operand_clocks(uint8_t op, uint8_t next, uint16_t next_ip, uint32_t& odd) const {
  const FormTiming& form = form_of(op, next);
  const MachineTiming& t = *timing_;
  odd = t.odd_word_clocks != 0 && form.word ? odd_word_clocks(form, op, t.opcodes[op].has_modrm ? next : 0xC0, next_ip)
                                            : 0;
  return odd + data_dependent_clocks(form, op, next, next_ip);
}

// A shift's count, a multiplier's or a quotient's 1 bits: the 8088's microcoded loops.
[[gnu::always_inline]] inline uint32_t InterpreterCore::data_dependent_clocks(const FormTiming& form, uint8_t op,
                                                                              uint8_t modrm, uint16_t modrm_ip) const {
  const uint16_t after_modrm = static_cast<uint16_t>(modrm_ip + 1);
  switch (form.kind) {
    case TimingKind::shift_count: {
      // D2h/D3h shift by CL; C0h/C1h by the immediate after the operand.
      unsigned count = (op & 0xFE) == 0xC0 ? code_[uint16_t(after_modrm + timing_detail::DISPLACEMENT_BYTES[modrm])]
                                           : reg_[CX] & 0xFF;
      return form.per_element * shift_count(count);
    }
    case TimingKind::multiply: {
      if (form.per_element == 0) return 0;
      const bool word = (op & 1) != 0;
      uint16_t m = peek_operand(modrm, after_modrm, word);
      if (((modrm >> 3) & 7) == 5) {  // IMUL works on the magnitude
        const int v = word ? int{static_cast<int16_t>(m)} : int{static_cast<int8_t>(m)};
        m = static_cast<uint16_t>(v < 0 ? -v : v);
      }
      return (form.per_element * bits_set(m)) >> (word ? 4 : 3);
    }
    case TimingKind::divide: {
      if (form.per_element == 0) return 0;
      const bool word = (op & 1) != 0;
      const bool is_signed = ((modrm >> 3) & 7) == 7;
      const uint16_t d = peek_operand(modrm, after_modrm, word);
      uint32_t quotient = 0;
      if (is_signed) {
        const int32_t dividend =
            word ? int32_t(uint32_t{reg_[DX]} << 16 | reg_[AX]) : int32_t{static_cast<int16_t>(reg_[AX])};
        const int32_t divisor = word ? int32_t{static_cast<int16_t>(d)} : int32_t{static_cast<int8_t>(d)};
        if (divisor != 0 && !(dividend == INT32_MIN && divisor == -1)) {
          const int32_t q = dividend / divisor;
          quotient = static_cast<uint32_t>(q < 0 ? -q : q);
        }
      } else {
        const uint32_t dividend = word ? (uint32_t{reg_[DX]} << 16 | reg_[AX]) : reg_[AX];
        if (d != 0) quotient = dividend / d;
      }
      quotient &= word ? 0xFFFFu : 0xFFu;
      return (form.per_element * bits_set(static_cast<uint16_t>(quotient))) >> (word ? 4 : 3);
    }
    default: return 0;
  }
}

// A word operand at an odd address takes a 16-bit bus two cycles: a memory operand's transfers,
// MOV AX, [addr] and MOV [addr], AX (`modrm` C0h and above: none). String elements are timed
// apart (string_timing).
uint32_t InterpreterCore::odd_word_clocks(const FormTiming& form, uint8_t op, uint8_t modrm, uint16_t next_ip) const {
  const MachineTiming& t = *timing_;
  if (modrm < 0xC0) {
    unsigned segment = 0;
    if ((peek_offset(modrm, static_cast<uint16_t>(next_ip + 1), segment) & 1) == 0) return 0;
    return t.odd_word_clocks * (form.mem_bus_clocks / t.bus_transfer_clocks);
  }
  if (op == 0xA1 || op == 0xA3) return (code_[next_ip] & 1) != 0 ? t.odd_word_clocks : 0;
  return 0;
}

// What odd addresses add to each element of a word string instruction on a 16-bit bus, where
// each word at an odd address takes a second bus cycle. The source is read at SI (MOVS, CMPS,
// LODS, OUTS), the destination at DI (MOVS, CMPS, STOS, SCAS, INS); both step by 2, so what is
// odd for the first element stays odd for the rest of a REP.
uint8_t InterpreterCore::odd_string_clocks(const FormTiming& form, uint8_t op) const {
  const MachineTiming& t = *timing_;
  if (!form.word || t.odd_word_clocks == 0) return 0;
  const unsigned kind = op & 0xFE;
  const bool reads_source = kind == 0xA4 || kind == 0xA6 || kind == 0xAC || kind == 0x6E;
  const bool uses_destination = kind == 0xA4 || kind == 0xA6 || kind == 0xAA || kind == 0xAE || kind == 0x6C;
  const unsigned words =
      unsigned{reads_source && (reg_[SI] & 1) != 0} + unsigned{uses_destination && (reg_[DI] & 1) != 0};
  return static_cast<uint8_t>(words * t.odd_word_clocks);
}

// What the colour adapter's memory adds to each element of a repeated string instruction that
// reads or writes it: its wait states for each transfer there, as the addresses are where the
// instruction starts.
uint8_t InterpreterCore::video_string_clocks(const FormTiming& form, uint8_t op) const {
  const MachineTiming& t = *timing_;
  const auto in_video = [](uint32_t linear) { return linear >= 0xB8000 && linear < 0xC0000; };
  const unsigned kind = op & 0xFE;
  const bool reads_source = kind == 0xA4 || kind == 0xA6 || kind == 0xAC || kind == 0x6E;
  const bool uses_destination = kind == 0xA4 || kind == 0xA6 || kind == 0xAA || kind == 0xAE || kind == 0x6C;
  const unsigned source_segment = seg_override_ >= 0 ? static_cast<unsigned>(seg_override_) : unsigned{DS};
  const unsigned transfers = unsigned{reads_source && in_video(segment_base(source_segment) + reg_[SI])} +
                             unsigned{uses_destination && in_video(segment_base(ES) + reg_[DI])};
  return static_cast<uint8_t>(transfers * (form.word ? t.video_word_clocks : t.video_byte_clocks));
}

// Whether a conditional jump, LOOP or INTO that has just run was taken (a jump to the next
// instruction is taken too: it empties the queue). Jcc, LOOP and INTO leave the flags as they
// found them; CX is the count before LOOP decremented it.
bool InterpreterCore::conditional_taken(uint8_t opcode, uint16_t cx_before) const {
  const bool more = cx_before != 1;
  switch (opcode) {
    case 0xE0: return more && !flag_set(flag::ZF);  // LOOPNE
    case 0xE1: return more && flag_set(flag::ZF);   // LOOPE
    case 0xE2: return more;                         // LOOP
    case 0xE3: return cx_before == 0;               // JCXZ
    case 0xCE: return flag_set(flag::OF);           // INTO
    default: return condition(opcode & 0x0F);       // Jcc and the 8086's aliases 60h-6Fh
  }
}

// The elements of a repeated string instruction run since they were last charged: between its
// elements before the interrupt source is asked, and when it ends. The first charge also waits
// for the instruction's bytes and takes REP's clocks before the elements. Each is a step of the
// queue whose transfers are within its clocks, so the steps add up to the instruction's whole,
// however the checks between its elements divide it.
//
// The refresh takes the bus between two bus cycles. Within a repeated string instruction the queue
// is full and the bus free but for the elements' own transfers, so a refresh holds the elements up
// when it falls on one of them: by its cycle, times the share of its period that the transfers
// take, on average. What is left of a clock is carried to the next charge, so that the total does
// not depend on where the checks fall either.
void InterpreterCore::charge_string_so_far() {
  if (timed_string_ == nullptr) return;
  const uint64_t elements = static_cast<uint16_t>(timed_cx_ - reg_[CX]);
  timed_cx_ = reg_[CX];
  const FormTiming& form = *timed_string_;
  int64_t needed_half = 0;
  int64_t wait_half = 0;
  int64_t run_half = 2 * int64_t(form.per_element + timed_odd_element_) * int64_t(elements);
  int64_t bus_half = 2 * int64_t(form.per_element_bus_clocks + timed_odd_element_) * int64_t(elements);
  if (refresh_period_half_ != 0) {
    timed_string_refresh_owed_ += bus_half * refresh_half_;
    const int64_t held = timed_string_refresh_owed_ / refresh_period_half_;
    timed_string_refresh_owed_ -= held * refresh_period_half_;
    run_half += held;
    bus_half += held;
  }
  if (!timed_string_begun_) {
    timed_string_begun_ = true;
    needed_half = timed_string_fetch_half_;
    wait_half = timed_string_wait_half_;
    run_half += 2 * int64_t{timed_string_base_};
  }
  advance(needed_half, wait_half, run_half, bus_half);
  skip_refresh_periods();
}

// Idle time (HLT, WAIT) passes with the queue as it is: the bus is free for the refresh cycles
// that fall in it, which take nothing from the fetching.
void InterpreterCore::pass_idle_time(uint64_t half) {
  half_cycles_ += static_cast<int64_t>(half);
  queue_empty_half_ += static_cast<int64_t>(half);
  skip_refresh_periods();
}

// The refresh periods that have passed but the last, which is charged where the refresh is.
void InterpreterCore::skip_refresh_periods() {
  if (half_cycles_ >= next_refresh_half_)
    next_refresh_half_ += (half_cycles_ - next_refresh_half_) / refresh_period_half_ * refresh_period_half_;
}

}  // namespace pc
