// The timed run loop's straight runs (timed_block.h), run: the instructions from here up to the
// next one that is not plain run untimed, one after another, and are then charged as one step of
// the queue (interpreter_timed_blocks.h), which is exact.
//
// A run stops early where the per-instruction loop would do something between two of its
// instructions: when the budget of steps runs out (events, and a fault, which asks for them).
// What ran of it is then charged instruction by instruction, with the refresh where the whole run
// would have charged it, so the clock does not depend on how the budget falls.
//
// The untimed decoder is inlined here, once, into a function that runs blocks one after another,
// so that a run's instructions cost no call each. Only the run loop's file includes this header:
// that is where the decoder is defined.
#pragma once

#include "platform/processor/timing/interpreter_timed_blocks.h"

namespace pc {

// Runs the block's instructions from `code` (its first byte, at `linear`), and again while its jump
// goes back to its start (a loop), each round but the last charged as it ends; returns true for
// the caller to charge the last, or false when that is charged already: cut short by the budget,
// ended by an instruction whose clocks depend on its operands, or a round after which the guards
// of its operand-dependent instructions no longer hold.
//
// The instructions run in a loop of the untimed run loop's shape: the budget's test, its step and
// the decoder, nothing else. While they run, the budget is the steps granted to them up to the
// next place where the block has work to do (its ending's operands, a round's end) or where the
// run loop's budget runs out; that budget is kept aside and takes what they took once they stop.
// With nothing between one instruction and the next but that test, the decoder's state (the
// instruction pointer above all) stays in the host's registers from one to the next.
inline bool InterpreterCore::run_block_instructions(const TimedBlock& block, const TimedBlockGuards& guards,
                                                    const uint8_t* code, uint32_t linear) {
  const unsigned count = block.instructions;
  const bool operands = block.ending == TimedBlock::Ending::operands;
  // A loop runs again with the same bytes: a write into them asks for events, as the prefetch
  // window reaches behind the instruction pointer as far as a block (in_prefetch_window). Not
  // one at the stop point, which is seen only between blocks. It rounds again while the budget
  // holds more than this: all of a round's steps, and a string instruction's second one each.
  const int64_t round_budget =
      block.ending == TimedBlock::Ending::jump && linear != stop_.linear ? 2 * int64_t{count} : INT64_MAX;
  // What a round's end does beside the jump's step: the refresh between a split block's lines,
  // the guards of its operand-dependent instructions.
  const bool round_work = block.split || (block.guards != 0 && !guards.invariant);
  // A round's jump back to the start, as charge_block charges it.
  const int64_t taken_hh = block.taken_hh;
  const int64_t taken_hq = block.taken_hq;
  const int64_t refetched = refetched_half_[linear & 1];
  commit_steps();
  int64_t outside = budget_;  // the run loop's budget, less what the instructions took
  // Of this round: the instructions that ran, and those to run before the block's next work (the
  // operands ending's clocks are read before it runs).
  unsigned ran = 0;
  unsigned target = operands ? count - 1 : count;
  // What the instructions may take now (reload_): a step each and a string instruction's second
  // one. The budget is this less what they took, unless one of them asked for events
  // (set_budget), which leaves it and reload_ at 0, with the steps counted.
  budget_ = reload_ = std::min<int64_t>(target, outside);
  uint32_t clocks = 0;
  uint32_t odd = 0;
  // Rounds of a counted loop granted at once (counted_rounds), each after the first adding
  // `round` to the clock where it ends; 0 when the grant is of one round.
  unsigned rounds = 0;
  const int64_t round = std::max(taken_hh, taken_hq - refetched);
  for (;;) {
    // Read on every path from here, the instruction pointer is one value from each instruction to
    // the next, which the host's compiler keeps in a register rather than reading it back from
    // memory just after the instruction stored it. A block stops here after any instruction that
    // did not end where its bytes do (a fault asks for events) and after one that wrote over its
    // code (queued_write); not after its ending, which the run loop's check follows.
    const uint16_t ip = ip_;
    if (budget_ <= 0) [[unlikely]] {
      if (rounds != 0) {
        // The rounds granted at once have run, or one of them asked for events: the ones before
        // the one that ran last jumped back with the refresh not yet due, and are charged as
        // their ends would have charged them. That one is then the round that ran.
        const unsigned done = (ran - 1) / count;
        half_cycles_ += int64_t{done} * round;
        if (done != 0) queue_empty_half_ = half_cycles_ - refetched;
        ran -= done * count;
        rounds = 0;
      }
      const int64_t took = reload_ - budget_;
      // Asked for events: a grant is 0 only before the first instruction of an operands ending
      // alone.
      if (reload_ == 0 && ran != 0) break;
      steps_base_ += took;
      outside -= took;
      int64_t grant = count;
      if (ran == count) {
        // Round again while the budget holds a round: the round's jump is taken and refetches at
        // the start, as charge_block charges it. Otherwise the caller charges this run, and the
        // run loop comes back to the block.
        if (outside <= round_budget || cs_base_ + ip != linear) {
          budget_ = reload_ = outside;
          break;
        }
        if (round_work && block.split) charge_first_line(block);
        const int64_t after = std::max(half_cycles_ + taken_hh, queue_empty_half_ + taken_hq);
        half_cycles_ = after;
        queue_empty_half_ = after >= next_refresh_half_
                                ? refreshed_after_transfer(after, block.transfer_run_half, after - refetched)
                                : after - refetched;
        if (round_work && block.guards != 0 && !guards.invariant && !guards_hold(block, guards)) {
          budget_ = reload_ = outside;
          return false;
        }
        ran = 0;
        if (guards.counted_loop && !round_work && queue_empty_half_ == half_cycles_ - refetched) {
          rounds = counted_rounds(outside - round_budget, count, round);
          if (rounds != 0) grant = int64_t{rounds} * count;
        }
      } else {
        // A string instruction's second step ended the grant early, the budget ran out, or the
        // operands ending is next.
        if (outside <= 0) {
          budget_ = reload_ = outside;
          break;
        }
        if (ran == target) {
          seg_override_ = -1;  // as its own decoding begins: the operand's segment is not a prefix's
          clocks = operand_clocks(code[block.last], code[block.last + 1], static_cast<uint16_t>(ip + 1), odd);
          target = count;
        }
        grant = std::min<int64_t>(target - ran, outside);
      }
      budget_ = reload_ = grant;
      continue;
    }
    --budget_;
    ++ran;
    execute_inline<false>();
  }
  if (ran != count || (budget_ <= 0 && block.ending == TimedBlock::Ending::none)) [[unlikely]] {
    charge_block_cut_short(block, code, linear, ran - 1);
    return false;
  }
  if (!operands) return true;
  const bool eu_loop =
      (timed_forms_[(unsigned{code[block.last]} << 8) | code[block.last + 1]].flags & TIMED_EU_LOOP) != 0;
  charge_operands_ending(block, linear, clocks, odd, eu_loop);
  return false;
}

// After a round of a counted loop (TimedBlockGuards::counted_loop) that jumped back with the queue
// empty `refetched` before the clock, as the jump's refetch leaves it: how many rounds to grant at
// once, or 0 for one. Each round's step with the jump's is then max(hh, hq - refetched) on the
// clock (`round`), and the queue follows it as before, so rounds may run without their ends'
// work while each but the last would have rounded again: its LOOP jumps back (CX), the budget
// left after it is still above what a round needs (`spare` is how far above it is now), and the
// refresh is not yet due.
inline unsigned InterpreterCore::counted_rounds(int64_t spare, unsigned count, int64_t round) const {
  // Counted round by round rather than divided: a division costs more than the few rounds that
  // fall between two refreshes.
  const unsigned jumps_back = reg_[CX] == 0 ? 0xFFFF : reg_[CX] - 1u;  // of the next rounds
  unsigned before_last = 0;
  int64_t clock = half_cycles_ + round;
  int64_t budget = spare - count;
  while (before_last < jumps_back && clock < next_refresh_half_ && budget > 0) {
    ++before_last;
    clock += round;
    budget -= count;
  }
  return before_last != 0 ? before_last + 1 : 0;
}

// Runs the block at CS:IP and returns true, or returns false for the caller to run one
// instruction with its own timing.
inline bool InterpreterCore::run_timed_block() {
  // Its bytes are read from CS:IP on without wrapping at the segment's end; while the prefetch
  // queue holds overwritten bytes (interpreter_prefetch.cpp) they are the queue's copy.
  if (ip_ > TimedBlock::LAST_IP) [[unlikely]]
    return false;
  const uint32_t start = cs_base_ + ip_;
  TimedBlock& block = timed_blocks_[TimedBlock::slot(start)];
  // A block is made to end at the stop point, which is seen only between blocks.
  const TimedBlockGuards& guards = timed_block_guards_[TimedBlock::slot(start)];
  // Made anew where the slot holds another block, its bytes changed, or the operands it was made
  // for no longer meet its guards.
  if (block.linear != start || block.stop != stop_.linear || !block.matches(code_ + ip_) ||
      (block.guards != 0 && !guards_hold(block, guards))) [[unlikely]] {
    build_timed_block(block, start);
  }
  if (block.instructions == 0) return false;
  // One call of the instructions' run, so that the decoder is inlined once.
  if (run_block_instructions(block, guards, code_ + ip_, start)) charge_block(block, start + block.bytes);
  return true;
}

// Runs blocks from CS:IP on, one after another, until the stop point, the budget's end (true: the
// run loop sees to them) or an instruction that no block holds (false: the run loop runs it with
// its own timing). A function of its own, with one copy of the decoder, as the untimed run loop
// is: inside the run loop beside the timed decoder, the host's compiler no longer keeps the
// instruction pointer in a register from one of a block's instructions to the next.
bool InterpreterCore::run_timed_blocks() {
  for (;;) {
    if (!run_timed_block()) return false;
    if ((ip_ == stop_.ip && sreg_[CS] == stop_.cs) || budget_ <= 0) return true;
  }
}

}  // namespace pc
