// Cycle timing of a reference machine: the run loop that times every instruction.
//
// The untimed loop (interpreter_execute.cpp) is left as it is, so timing costs nothing when it is
// off. Timed, each instruction is looked up in the machine's table before it runs (its form,
// length, effective address and data-dependent cycles) and accounted after it (a jump taken or
// not, the elements a REP ran).
//
// The prefetch queue: the bus interface fetches instruction bytes whenever the execution unit
// leaves the bus free, up to the queue's size; an instruction whose bytes are not all fetched
// waits for them. The execution unit's own memory transfers hold the bus, and a control transfer
// empties the queue. On the PC, memory refresh takes a bus cycle away from the fetching every
// 72 clocks; with the queue full it costs nothing.
#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/cpu/interpreter_core.h"

namespace pc {

namespace {

bool is_prefix(uint8_t op) {
  switch (op) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0xF0:
    case 0xF2:
    case 0xF3: return true;
    default: return false;
  }
}

unsigned displacement_bytes(uint8_t modrm) {
  const unsigned mod = modrm >> 6;
  if (mod == 1) return 1;
  if (mod == 2) return 2;
  return (mod == 0 && (modrm & 7) == 6) ? 2 : 0;
}

unsigned bits_set(uint32_t v) { return static_cast<unsigned>(std::popcount(v)); }

}  // namespace

void InterpreterCore::set_timing(const MachineTiming* timing) {
  timing_ = timing;
  half_cycles_ = 0;
  fetched_half_ = 0;
  next_refresh_half_ = timing != nullptr && timing->refresh_period_clocks != 0
                           ? 2 * uint64_t{timing->refresh_period_clocks}
                           : UINT64_MAX;
  untimed_escapes_ = 0;
  timing_cache_ = timing != nullptr ? std::make_unique<TimingCacheEntry[]>(TIMING_CACHE_ENTRIES) : nullptr;
}

// The r/m operand as it is before the instruction runs (a multiplier, a divisor).
uint16_t InterpreterCore::peek_operand(uint8_t modrm, uint16_t displacement_ip, bool word, int segment_override) const {
  const unsigned mod = modrm >> 6;
  const unsigned rm = modrm & 7;
  if (mod == 3) {
    if (word) return reg_[rm];
    return reinterpret_cast<const uint8_t*>(reg_.data())[((rm & 3) << 1) | (rm >> 2)];
  }
  unsigned segment = 0;
  const uint16_t offset = peek_offset(modrm, displacement_ip, segment_override, segment);
  return word ? read16(segment_base(segment), offset) : read8(segment_base(segment), offset);
}

uint16_t InterpreterCore::peek_offset(uint8_t modrm, uint16_t displacement_ip, int segment_override,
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
  if (segment_override >= 0) segment = static_cast<unsigned>(segment_override);
  return offset;
}

// The clocks that odd addresses add to one element of a word string instruction on a 16-bit bus:
// each word at an odd address takes a second bus cycle. The source is read at SI (MOVS, CMPS,
// LODS, OUTS), the destination at DI (MOVS, CMPS, STOS, SCAS, INS); both step by 2, so what is
// odd for the first element stays odd for the rest of a REP.
uint8_t InterpreterCore::odd_string_words(const MachineTiming& t, uint8_t op, const FormTiming* form) const {
  if (form->kind != TimingKind::string || !form->word || t.odd_word_clocks == 0) return 0;
  const unsigned kind = op & 0xFE;
  const bool reads_source = kind == 0xA4 || kind == 0xA6 || kind == 0xAC || kind == 0x6E;
  const bool uses_destination = kind == 0xA4 || kind == 0xA6 || kind == 0xAA || kind == 0xAE || kind == 0x6C;
  const unsigned odd =
      unsigned{reads_source && (reg_[SI] & 1) != 0} + unsigned{uses_destination && (reg_[DI] & 1) != 0};
  return static_cast<uint8_t>(odd * t.odd_word_clocks);
}

InterpreterCore::PendingCost InterpreterCore::pending_cost(const MachineTiming& t) const {
  uint16_t ip = ip_;
  unsigned prefixes = 0;
  bool repeated = false;
  int segment_override = -1;
  uint8_t op = code_[ip];
  while (is_prefix(op) && prefixes < 15) {
    if ((op & 0xFE) == 0xF2) repeated = true;
    if ((op & 0xE7) == 0x26) segment_override = (op >> 3) & 3;
    ++prefixes;
    op = code_[++ip];
  }
  ++ip;
  const FormTiming* form = &t.opcodes[op];
  unsigned length = prefixes + 1 + form->immediate_bytes;
  const uint32_t prefix_clocks = prefixes * t.prefix_clocks;
  uint32_t clocks = prefix_clocks;
  uint32_t bus = 0;
  uint8_t modrm = 0;
  if (form->has_modrm) {
    modrm = code_[ip];
    if (form->kind == TimingKind::group) form = &t.groups[form->alternate * 8u + ((modrm >> 3) & 7)];
    length += 1 + displacement_bytes(modrm) + form->immediate_bytes;
    if ((modrm >> 6) == 3) {
      clocks += form->clocks;
      bus = form->bus_clocks;
    } else {
      clocks += form->mem_clocks + t.effective_address[modrm];
      bus = form->mem_bus_clocks;
      if (t.odd_word_clocks != 0 && form->word) {
        unsigned segment = 0;
        if ((peek_offset(modrm, uint16_t(ip + 1), segment_override, segment) & 1) != 0) {
          const unsigned transfers = form->mem_bus_clocks / t.bus_transfer_clocks;
          clocks += t.odd_word_clocks * transfers;
          bus += t.odd_word_clocks * transfers;
        }
      }
    }
  } else {
    clocks += form->clocks;
    bus = form->bus_clocks;
    if (t.odd_word_clocks != 0 && (op == 0xA1 || op == 0xA3) && (code_[ip] & 1) != 0) {  // MOV AX, [addr] and back
      clocks += t.odd_word_clocks;
      bus += t.odd_word_clocks;
    }
  }
  switch (form->kind) {
    case TimingKind::shift_count: {
      // D2h/D3h shift by CL; C0h/C1h by the immediate after the operand.
      unsigned count = (op & 0xFE) == 0xC0 ? code_[uint16_t(ip + 1 + displacement_bytes(modrm))] : reg_[CX] & 0xFF;
      if (traits_.masks_shift_count) count &= 31;
      clocks += form->per_element * count;
      break;
    }
    case TimingKind::multiply:
      if (form->per_element != 0) {
        const bool word = (op & 1) != 0;
        uint16_t m = peek_operand(modrm, uint16_t(ip + 1), word, segment_override);
        if (((modrm >> 3) & 7) == 5) {  // IMUL works on the magnitude
          const int v = word ? int{static_cast<int16_t>(m)} : int{static_cast<int8_t>(m)};
          m = static_cast<uint16_t>(v < 0 ? -v : v);
        }
        clocks += form->per_element * bits_set(m) / (word ? 16 : 8);
      }
      break;
    case TimingKind::divide:
      if (form->per_element != 0) {
        const bool word = (op & 1) != 0;
        const bool is_signed = ((modrm >> 3) & 7) == 7;
        const uint16_t d = peek_operand(modrm, uint16_t(ip + 1), word, segment_override);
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
        clocks += form->per_element * bits_set(quotient) / (word ? 16 : 8);
      }
      break;
    default: break;
  }
  const uint8_t odd_element = odd_string_words(t, op, form);
  if (!repeated) {
    clocks += odd_element;
    bus += odd_element;
  }
  const bool data_dependent = form->kind == TimingKind::shift_count || form->kind == TimingKind::multiply ||
                              form->kind == TimingKind::divide ||
                              (form->kind == TimingKind::string && form->word && t.odd_word_clocks != 0);
  return PendingCost{clocks,
                     prefix_clocks + form->alternate,
                     static_cast<uint16_t>(bus),
                     static_cast<uint8_t>(length),
                     form->kind,
                     op,
                     repeated,
                     prefixes <= 2 && !data_dependent,
                     odd_element,
                     form};
}

inline void InterpreterCore::account(const MachineTiming& t, const PendingCost& cost, uint16_t start_ip,
                                     uint16_t start_cs) {
  const bool moved = ip_ != static_cast<uint16_t>(start_ip + cost.length) || sreg_[CS] != start_cs;
  if (cost.kind <= TimingKind::transfer) [[likely]] {
    charge(t, cost.length, cost.clocks, cost.bus_clocks, moved || cost.kind == TimingKind::transfer);
    return;
  }
  uint32_t clocks = cost.clocks;
  uint32_t bus = cost.bus_clocks;
  bool refetch = moved;
  switch (cost.kind) {
    case TimingKind::conditional:
      refetch = conditional_taken(cost.opcode, timed_cx_);
      if (!refetch) clocks = cost.not_taken;
      break;
    case TimingKind::string:
      if (cost.repeated) {
        const uint32_t elements = static_cast<uint16_t>(timed_cx_ - reg_[CX]);
        clocks = cost.not_taken + (cost.form->per_element + cost.odd_element) * elements;
        bus = (cost.form->per_element_bus_clocks + cost.odd_element) * elements;
      }
      break;
    case TimingKind::escape:
      if (coprocessor_ != nullptr) ++untimed_escapes_;
      break;
    default: break;
  }
  charge(t, cost.length, clocks, bus, refetch);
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

// Waits for the instruction's bytes, runs it, lets the bus fetch ahead in the clocks its own
// transfers leave free, and takes the refresh cycles that fell due.
inline void InterpreterCore::charge(const MachineTiming& t, uint32_t length, uint32_t clocks, uint32_t bus_clocks,
                                    bool refetch) {
  const int64_t needed = int64_t{length} * t.half_clocks_per_byte;
  const int64_t wait = std::max<int64_t>(0, needed - fetched_half_);
  const int64_t capacity = int64_t{t.queue_bytes} * t.half_clocks_per_byte;
  const int64_t run = 2 * int64_t{clocks};
  fetched_half_ += wait - needed + std::max<int64_t>(0, run - 2 * int64_t{bus_clocks});
  if (refetch) {
    // A 16-bit bus fetches whole words at even addresses: at an odd target the first bus cycle
    // brings one byte of the instruction, not two.
    const bool odd_target = t.odd_word_clocks != 0 && (ip_ & 1) != 0;
    fetched_half_ = t.transfer_fetched_half - (odd_target ? t.half_clocks_per_byte : 0);
  } else {
    fetched_half_ = std::min(fetched_half_, capacity);
  }
  half_cycles_ += static_cast<uint64_t>(wait + run);
  if (half_cycles_ >= next_refresh_half_ && t.refresh_period_clocks != 0) [[unlikely]]
    take_refresh(t);
}

void InterpreterCore::take_refresh(const MachineTiming& t) {
  const int64_t capacity = int64_t{t.queue_bytes} * t.half_clocks_per_byte;
  while (half_cycles_ >= next_refresh_half_) {
    next_refresh_half_ += 2 * uint64_t{t.refresh_period_clocks};
    if (fetched_half_ < capacity) fetched_half_ -= 2 * int64_t{t.refresh_clocks};
  }
}

// Between the elements of a repeated string instruction, before the interrupt source is asked:
// the elements run so far are charged (as bus-bound work with the queue left as it is).
void InterpreterCore::charge_string_so_far() {
  if (timed_form_ == nullptr || timed_form_->kind != TimingKind::string) return;
  const uint32_t elements = static_cast<uint16_t>(timed_cx_ - reg_[CX]);
  half_cycles_ += 2 * (uint64_t{timed_form_->per_element} + timed_odd_element_) * elements;
  timed_cx_ = reg_[CX];
}

void InterpreterCore::run_timed() {
  const MachineTiming& t = *timing_;
  for (;;) {
    if (ip_ == stop_.ip && sreg_[CS] == stop_.cs) [[unlikely]] {
      if (reg_[SP] == stop_.sp) return;
      throw std::runtime_error("16-bit code returned to the engine with the stack pointer moved");
    }
    if (budget_ <= 0) [[unlikely]] {
      const uint16_t ip = ip_;
      const uint16_t cs = sreg_[CS];
      handle_events();
      if (ip_ != ip || sreg_[CS] != cs) charge(t, 0, t.interrupt_clocks, 0, true);  // an interrupt entered
      continue;
    }
    --budget_;
    const uint16_t start_ip = ip_;
    const uint16_t start_cs = sreg_[CS];
    PendingCost cost;
    const uint32_t linear = cs_base_ + ip_;
    TimingCacheEntry& cached = timing_cache_[linear % TIMING_CACHE_ENTRIES];
    uint32_t bytes = 0;
    if (ip_ <= 0xFFFC) std::memcpy(&bytes, code_ + ip_, 4);
    if (cached.linear == linear && cached.bytes == bytes && ip_ <= 0xFFFC) [[likely]] {
      cost = cached.cost;
    } else {
      cost = pending_cost(t);
      if (cost.cacheable && ip_ <= 0xFFFC) cached = TimingCacheEntry{linear, bytes, cost};
    }
    timed_cx_ = reg_[CX];
    timed_form_ = cost.form;
    timed_odd_element_ = cost.odd_element;
    execute();
    account(t, cost, start_ip, start_cs);
  }
}

}  // namespace pc
