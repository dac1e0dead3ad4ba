// Cycle timing of a reference machine inside the decoder: what the timed run loop does for every
// instruction, inline, so that it costs a table read and a few additions beside the decoding.
//
// As the decoder reaches an instruction's opcode (its prefixes behind it), the instruction's form
// is read from a table by the opcode and the byte after it (for most forms their ModR/M byte):
// its length, its clocks and those of its own memory transfers, from the machine's table with the
// operand's mode and effective address. Forms are the same wherever their bytes are, so the table
// is filled from the machine's as they are first met. What depends on the data (a prefix, a
// shift's count, a multiplier, an odd address) is added before the instruction runs, what only its
// run decides (a jump taken or not, the elements a REP ran) after, and then its time is charged
// against the prefetch queue.
//
// The prefetch queue: the bus interface fetches instruction bytes whenever the execution unit
// leaves the bus free, up to the queue's size; an instruction whose bytes are not all fetched
// waits for them. The execution unit's own memory transfers hold the bus, and a control transfer
// empties the queue. Memory refresh takes a bus cycle away from the fetching at its period; with
// the queue full it costs nothing.
#pragma once

#include <algorithm>
#include <array>

#include "platform/cpu/interpreter_core.h"

namespace pc {

namespace timing_detail {

// Displacement bytes after a ModR/M byte.
constexpr std::array<uint8_t, 256> DISPLACEMENT_BYTES = [] {
  std::array<uint8_t, 256> bytes{};
  for (unsigned modrm = 0; modrm < 256; ++modrm) {
    const unsigned mod = modrm >> 6;
    bytes[modrm] = mod == 1 ? 1 : mod == 2 ? 2 : (mod == 0 && (modrm & 7) == 6) ? 2 : 0;
  }
  return bytes;
}();

}  // namespace timing_detail

// Called with `op` just fetched: the prefixes are behind it, and the ModR/M byte (if any) is next.
inline InterpreterCore::TimedForm InterpreterCore::timed_form(uint8_t op) {
  const uint8_t next = code_[ip_];
  TimedForm form = timed_forms_[(unsigned{op} << 8) | next];
  if (form.length == 0) [[unlikely]]
    form = fill_timed_form(op, next);
  const auto prefixes = static_cast<uint16_t>(ip_ - 1 - insn_ip_);
  if (((form.flags & TIMED_BEFORE) | prefixes) != 0) [[unlikely]]
    before_timed(form, op, next, prefixes);
  return form;
}

// Called once the instruction has run. It has moved when it did not end where its bytes do.
inline void InterpreterCore::charge_timed(TimedForm form, uint8_t op) {
  const bool moved = ip_ != static_cast<uint16_t>(insn_ip_ + form.length);
  bool refetch = moved || (form.flags & TIMED_REFETCH) != 0;
  const unsigned after = moved ? TIMED_AFTER : TIMED_AFTER | TIMED_AFTER_IF_STAYED;
  if ((form.flags & after) != 0) [[unlikely]]
    refetch = after_timed(form, op, moved);
  charge(form.needed_half, form.run_half, form.free_half, refetch);
}

// Waits for the instruction's bytes, runs it, lets the bus fetch ahead in the clocks its own
// transfers leave free, and takes the refresh cycles that fell due. All in half clocks.
inline void InterpreterCore::charge(int64_t needed_half, int64_t run_half, int64_t free_half, bool refetch) {
  const MachineTiming& t = *timing_;
  const int64_t wait = std::max<int64_t>(0, needed_half - fetched_half_);
  const int64_t fetched = std::min(fetched_half_ + wait - needed_half + free_half, queue_half_);
  // After a control transfer the queue holds what the transfer's time fetched at its target. A
  // 16-bit bus fetches whole words at even addresses: at an odd target the first bus cycle brings
  // one byte of the instruction, not two.
  const int64_t odd_target = t.odd_word_clocks != 0 ? (ip_ & 1) * int64_t{t.half_clocks_per_byte} : 0;
  fetched_half_ = refetch ? t.transfer_fetched_half - odd_target : fetched;
  half_cycles_ += static_cast<uint64_t>(wait + run_half);
  // Refresh takes the bus from the fetching for its cycle, once in every period that has passed.
  while (half_cycles_ >= next_refresh_half_) [[unlikely]] {
      next_refresh_half_ += 2 * uint64_t{t.refresh_period_clocks};
      if (fetched_half_ < queue_half_) fetched_half_ -= 2 * int64_t{t.refresh_clocks};
    }
}

}  // namespace pc
