// Cycle timing of a reference machine inside the decoder: what the timed run loop does for an
// instruction that it runs on its own, outside a block of straight code (interpreter_timed_blocks.h),
// inline, so that it costs a table read and a few additions beside the decoding.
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
// the queue full it costs nothing, and within a control transfer before the fetch at its target
// nothing either (the bus was fetching what the transfer throws away).
#pragma once

#include <algorithm>
#include <array>

#include "platform/processor/interpreter/interpreter_core.h"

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
// A form not yet filled has TIMED_BEFORE set, so one test sends it, a prefixed instruction and
// one whose cycles depend on its data to the slow path.
// A form that is not the table's is made in `own`, the decoder's, so that an interrupt's service
// that runs 16-bit code of its own (a program started from it) leaves it as it was.
inline const InterpreterCore::TimedForm* InterpreterCore::timed_form(uint8_t op, bool prefixed, TimedForm& own) {
  const uint8_t next = code_[ip_];
  const TimedForm* form = &timed_forms_[(unsigned{op} << 8) | next];
  if (((form->flags & TIMED_BEFORE) | unsigned{prefixed}) != 0) [[unlikely]]
    form = timed_form_slow(op, next, static_cast<uint16_t>(ip_ - 1 - insn_ip_), own);
  return form;
}

// Called once the instruction has run. It has moved when it did not end where its bytes do. A
// jump, call or return refetches at its target; a conditional jump that stayed was not taken,
// unless its displacement is 0 (its last byte), which empties the queue all the same; a REP's
// elements and a coprocessor instruction are charged out of line.
inline void InterpreterCore::charge_timed(const TimedForm* form) {
  const uint32_t ran = static_cast<uint16_t>(ip_ - insn_ip_);
  if (ran == form->fast_length) [[likely]] {
    advance(form->needed_half, form->wait_half + word_end_wait(ip_), form->run_half, form->bus_half);
    // A plain instruction charges the refresh where a block of them would: at a line's end; so
    // does one with a word that may be odd, which a block may hold.
    if (half_cycles_ >= next_refresh_half_ && ((form->flags & ~TIMED_BEFORE) != 0 || ends_line())) [[unlikely]]
      refresh();
    return;
  }
  const bool moved = ran != form->length;
  const unsigned flags = form->flags;
  if ((flags & TIMED_AFTER) == 0) {
    if (moved || (flags & TIMED_REFETCH) != 0) {
      charge_transfer(form->needed_half, form->wait_half + word_end_wait(insn_ip_ + form->length), form->run_half,
                      form->bus_half);
      return;
    }
    if (code_[static_cast<uint16_t>(ip_ - 1)] != 0) {
      charge(form->needed_half, form->wait_half + word_end_wait(ip_), form->stayed_run_half,
             std::min(form->bus_half, form->stayed_run_half));
      return;
    }
  }
  charge_timed_slow(*form, moved);
}

// A 16-bit bus fetches code as words at even addresses, so an instruction whose last byte is at an
// even address (it ends at `end`, odd) has its bytes only once the word that also holds the next
// instruction's first is in: it waits for that byte's fetch too. The 80286's queue is filled a word
// a bus cycle (Intel, 80286 hardware reference manual: code is prefetched in words at even
// addresses), where the model's bus otherwise fetches as a steady stream of bytes.
inline int64_t InterpreterCore::word_end_wait(uint32_t end) const { return int64_t(end & 1) * word_fetch_half_; }

// Whether the instruction that has run is the last to begin in its line of code.
inline bool InterpreterCore::ends_line() const { return !TimedBlock::same_line(cs_base_ + insn_ip_, cs_base_ + ip_); }

// Waits for the instruction's bytes (as many as it needs to start: `wait_half` of their fetch, the
// execution unit taking the rest as they come), runs it, and lets the bus fetch ahead in the clocks its own
// transfers leave free, up to the queue's size, then takes the refresh cycles that fell due. All in
// half clocks. The queue is kept as the clock at which it was empty (`queue_empty_half_`), as if
// the bus had fetched in every clock it was free since: it holds `half_cycles_ - queue_empty_half_`
// of fetch work, so the wait for an instruction's bytes is one max(), and the instruction's own
// transfers move the empty clock on by their bus clocks.
inline void InterpreterCore::charge(int64_t needed_half, int64_t wait_half, int64_t run_half, int64_t bus_half) {
  advance(needed_half, wait_half, run_half, bus_half);
  if (half_cycles_ >= next_refresh_half_) [[unlikely]]
    refresh();
}

// A control transfer: the queue then holds what the transfer's time fetched at its target. One
// that waited for its own bytes redirects a bus still fetching: on the 80286 its target's fetch
// waits for the cycle under way (transfer_cycle_wait_half_), which adding to its wait for its bytes
// charges just when it waited for them.
inline void InterpreterCore::charge_transfer(int64_t needed_half, int64_t wait_half, int64_t run_half,
                                             int64_t bus_half) {
  advance(needed_half, wait_half + (needed_half != 0 ? transfer_cycle_wait_half_ : 0), run_half, bus_half);
  queue_empty_half_ = half_cycles_ - refetched_half_[ip_ & 1];
  if (half_cycles_ >= next_refresh_half_) [[unlikely]]
    queue_empty_half_ = refreshed_after_transfer(half_cycles_, run_half, queue_empty_half_);
}

// Refresh takes the bus from the fetching for its cycle, once in every period that has passed;
// with the queue full it costs nothing. It is charged where a block of plain instructions would
// charge it (interpreter_timed_blocks.h): after an instruction that is not plain, and where the
// code runs on into its next line, so that straight code is charged as one step.
inline void InterpreterCore::refresh() { queue_empty_half_ = refreshed(half_cycles_, queue_empty_half_); }

// The clock at which the queue was empty once the refresh cycles due by `clock` have been taken.
// A refresh takes only from a queue that is not full, and each that does leaves it less full, so
// either every period due takes its cycle or none does.
inline int64_t InterpreterCore::refreshed(int64_t clock, int64_t queue_empty) {
  next_refresh_half_ += refresh_period_half_;
  int64_t taken = refresh_half_;
  // A long instruction spans a few periods: counted one by one, which is cheaper than dividing,
  // and by dividing past a few.
  for (int more = 0; more < 4 && clock >= next_refresh_half_; ++more) {
    next_refresh_half_ += refresh_period_half_;
    taken += refresh_half_;
  }
  if (clock >= next_refresh_half_) [[unlikely]] {
    const int64_t more = (clock - next_refresh_half_) / refresh_period_half_ + 1;
    next_refresh_half_ += more * refresh_period_half_;
    taken += more * refresh_half_;
  }
  return clock - queue_empty < queue_half_ ? queue_empty + taken : queue_empty;
}

// A control transfer that has ended at `end` after `run_half`, at CS:IP. The bus cycles within it
// before the fetch at its target fetch bytes that it throws away, so a refresh that fell due there
// takes nothing from the instructions.
inline int64_t InterpreterCore::refreshed_after_transfer(int64_t end, int64_t run_half, int64_t queue_empty) {
  const int64_t target_fetch = end - std::max<int64_t>(refetched_half_[ip_ & 1], 0);
  if (next_refresh_half_ >= end - run_half && next_refresh_half_ < target_fetch) {
    next_refresh_half_ += refresh_period_half_;
    if (end < next_refresh_half_) return queue_empty;
  }
  return refreshed(end, queue_empty);
}

inline void InterpreterCore::advance(int64_t needed_half, int64_t wait_half, int64_t run_half, int64_t bus_half) {
  half_cycles_ = std::max(half_cycles_, queue_empty_half_ + wait_half) + run_half;
  queue_empty_half_ = std::max(queue_empty_half_ + needed_half + bus_half, half_cycles_ - queue_half_);
}

}  // namespace pc
