// Charging the timed run loop's straight runs (timed_block.h) once they have run: as one step of
// the queue, which is exact, with the refresh where the code runs on into its next line. Running
// them is interpreter_timed_run.h's.
#pragma once

#include "platform/processor/timing/interpreter_timing.h"

namespace pc {

// The part of a block in its first line, and the refresh where the code runs on into the next.
inline void InterpreterCore::charge_first_line(const TimedBlock& block) {
  const int64_t h = half_cycles_;
  const int64_t q = queue_empty_half_;
  half_cycles_ = block.first.clock_after(h, q);
  queue_empty_half_ = block.first.queue_after(h, q);
  if (half_cycles_ >= next_refresh_half_) refresh();
}

// Charges the block that has run to `end`, its last byte's successor.
inline void InterpreterCore::charge_block(const TimedBlock& block, uint32_t end) {
  if (block.split) charge_first_line(block);
  // Moved: a jump taken, or a transfer anywhere but the next instruction.
  const bool moved = cs_base_ + ip_ != end;
  const int64_t h = half_cycles_;
  const int64_t q = queue_empty_half_;
  const int64_t after = moved ? std::max(h + block.taken_hh, q + block.taken_hq) : block.through.clock_after(h, q);
  int64_t queue_empty = moved ? after - refetched_half_[ip_ & 1] : block.through.queue_after(h, q);
  half_cycles_ = after;
  if (after >= next_refresh_half_ && block.refreshes) {
    queue_empty = moved || block.transfers ? refreshed_after_transfer(after, block.transfer_run_half, queue_empty)
                                           : refreshed(after, queue_empty);
  }
  queue_empty_half_ = queue_empty;
}

}  // namespace pc
