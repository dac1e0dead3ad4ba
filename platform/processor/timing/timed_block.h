// A straight run of instructions that the cycle timing charges as one.
//
// The prefetch queue's step over an instruction (interpreter_timing.h: `advance`) takes the clock
// h and the clock q at which the queue was empty to the larger of h and q, each plus a constant
// of the instruction's. Steps of that kind compose as 2x2 matrices do in the max-plus algebra
// (max for the sum, + for the product), so the instructions between two jumps are one matrix,
// and charging it is the same, to the half clock, as charging each of them in turn.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pc {

// h' = max(h + hh, q + hq) and q' = max(h + qh, q + qq).
struct QueueStep {
  static constexpr int64_t NEVER = -(int64_t{1} << 40);  // max-plus zero: never the larger
  int64_t hh = 0;
  int64_t hq = NEVER;
  int64_t qh = NEVER;
  int64_t qq = 0;

  // An instruction whose bytes take `needed` of fetch, which starts once `wait` of it is done,
  // runs `run` and holds the bus for `bus` of it, with a queue that holds `queue` of fetch: it
  // waits until q + wait, ends `run` later, and the bus fetches from the end of its fetch and its
  // transfers until the queue is full.
  static QueueStep instruction(int64_t needed, int64_t wait, int64_t run, int64_t bus, int64_t queue) {
    return {run, wait + run, run - queue, std::max(needed + bus, wait + run - queue)};
  }
  // This step, then `next`.
  QueueStep then(const QueueStep& next) const {
    return {std::max(hh + next.hh, qh + next.hq), std::max(hq + next.hh, qq + next.hq),
            std::max(hh + next.qh, qh + next.qq), std::max(hq + next.qh, qq + next.qq)};
  }
  int64_t clock_after(int64_t h, int64_t q) const { return std::max(h + hh, q + hq); }
  int64_t queue_after(int64_t h, int64_t q) const { return std::max(h + qh, q + qq); }
};

// A QueueStep of a block, in the few bits its clocks need: a block's instructions take some
// thousands of half clocks at the most, and NEVER is stored as a number far below them.
struct StoredQueueStep {
  static constexpr int64_t LIMIT = 16000;
  int16_t hh = 0;
  int16_t hq = 0;
  int16_t qh = 0;
  int16_t qq = 0;

  static int16_t stored(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -LIMIT, LIMIT)); }
  StoredQueueStep() = default;
  explicit StoredQueueStep(const QueueStep& s)
      : hh(stored(s.hh)), hq(stored(s.hq)), qh(stored(s.qh)), qq(stored(s.qq)) {}
  int64_t clock_after(int64_t h, int64_t q) const { return std::max(h + hh, q + hq); }
  int64_t queue_after(int64_t h, int64_t q) const { return std::max(h + qh, q + qq); }
};

// The instructions from one address up to the first that is not plain (see
// InterpreterCore::blockable) or that begins in the next line of code: the plain ones, and after
// them a jump, call or return if that is what ends them. Kept by the bytes it was made from, so
// that code written over it is seen. One cache line, which every run of it reads.
struct alignas(64) TimedBlock {
  // Lines of code, by linear address: the refresh that fell due is charged where the code runs on
  // into the next line (InterpreterCore::refresh). A line is short enough that straight code is
  // charged its refresh within a period or two.
  static constexpr unsigned LINE_SHIFT = 5;
  static constexpr unsigned LINE_BYTES = 1u << LINE_SHIFT;
  static constexpr unsigned MAX_BYTES = 16;  // one ending sooner goes on in the next block
  // The last offset a block starts at: its bytes are read without wrapping at the segment's end.
  static constexpr uint16_t LAST_IP = 0xFFFF - MAX_BYTES;
  // Slots by the first byte's address, as a direct-mapped cache: the address plus its sixteenth,
  // so that straight code, whose blocks start 16 bytes apart, spreads over all the slots (by the
  // low bits alone, 32K of it would share 512), and blocks of code within 7,680 bytes never take
  // each other's slot, which a hash of the address would not promise. Twice as many slots as
  // 32K of straight code has blocks: entered at two places, as a loop over it is, it is two
  // chains of blocks 16 bytes apart, which then miss each other's slots too.
  static constexpr unsigned SLOTS = 8192;

  // What ends it after its plain instructions: nothing (the next instruction is in no block or
  // starts another), a jump (a conditional jump or a transfer: its steps are `through` and
  // `taken_*`), or an instruction whose clocks depend on its operands (a multiply, a divide, a
  // shift by CL, a word at an address that may be odd).
  enum class Ending : uint8_t { none, jump, operands };

  using Bytes = uint8_t __attribute__((vector_size(16)));
  Bytes code{};  // its bytes, and those of the instruction after it that could let it go on
  // A block may run on into the next line, where the refresh is charged between its two parts:
  // `first` is the part in its first line.
  StoredQueueStep first;
  // The plain instructions (of the second part) and an ending that stays: a conditional jump not
  // taken, a transfer to the next instruction.
  StoredQueueStep through;
  int16_t taken_hh = 0;  // the clock with the ending taken or a transfer: max(h + hh, q + hq)
  int16_t taken_hq = 0;
  uint32_t linear = UINT32_MAX;      // its first byte; UINT32_MAX: an empty slot
  uint32_t stop = 0;                 // the stop point it was made to end at (its linear address)
  int16_t operands_needed_half = 0;  // an operands ending's form
  int16_t operands_wait_half = 0;
  int16_t transfer_run_half = 0;  // a transfer's clocks, or a jump's taken, that ends it
  int16_t operands_run_half = 0;
  int16_t operands_bus_half = 0;
  uint8_t last = 0;          // where the ending begins
  uint8_t plain = 0;         // instructions before the ending
  uint8_t instructions = 0;  // with the ending; 0 when the first instruction cannot start a block
  uint8_t bytes = 0;         // of all of them
  uint8_t kept = 0;          // of `code`
  Ending ending = Ending::none;
  bool refreshes = false;  // it ends with a jump or at a line's end, where the refresh is charged
  bool split = false;      // it runs on into the next line
  bool transfers = false;  // it ends with a transfer, which refetches wherever it lands
  uint8_t guards = 0;      // its instructions whose clocks depend on their operands (TimedBlockGuards)

  static unsigned slot(uint32_t linear) { return (linear + (linear >> 4)) & (SLOTS - 1); }
  static_assert((SLOTS & (SLOTS - 1)) == 0);
  static bool same_line(uint32_t a, uint32_t b) { return (a ^ b) < LINE_BYTES; }

  bool matches(const uint8_t* at) const {
    Bytes now;
    std::memcpy(&now, at, 16);
    const Bytes differ = (now ^ code) & kept_mask(kept);
    uint64_t halves[2];
    std::memcpy(halves, &differ, 16);
    return (halves[0] | halves[1]) == 0;
  }
  void keep(const uint8_t* at, unsigned count) {
    kept = static_cast<uint8_t>(count);
    for (unsigned i = 0; i < count; ++i) code[i] = at[i];
  }

 private:
  // Sixteen bytes from (16 - n) on are a mask of the first n bytes.
  static constexpr uint8_t ONES_THEN_ZEROS[2 * MAX_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static Bytes kept_mask(unsigned n) {
    Bytes mask;
    std::memcpy(&mask, ONES_THEN_ZEROS + MAX_BYTES - n, 16);
    return mask;
  }
};
static_assert(sizeof(TimedBlock) == 64);

// A block's instructions whose clocks depend on their operands (a multiply, a divide, a shift by
// CL, a word at an address that may be odd), with what the operands added when it was made. None
// of the instructions before one in its block writes what it reads (its address's registers, its
// operand, CL, the dividend), so what it adds is known before the block runs: the block holds
// while each adds what it did.
struct TimedBlockGuards {
  static constexpr unsigned MAX = 4;
  uint8_t at[MAX] = {};      // each one's offset in the block
  uint8_t clocks[MAX] = {};  // what its operands added
  uint8_t odd[MAX] = {};     // of which the clocks of words at odd addresses, which hold the bus
  // Those whose operands add nothing but the clocks of a word at an odd address (bit i for the
  // i-th): they hold while their address's low bit does, and add this much where it is 1.
  uint8_t address_parity_only = 0;
  uint8_t odd_address_clocks[MAX] = {};
  // The whole block, its ending included, writes none of what they read: a loop over it need not
  // look again.
  bool invariant = false;
  // It ends with LOOP, and its other instructions take a step each and write neither CX nor
  // anything not worked out: once it has jumped back to its start, CX tells how many more rounds
  // will.
  bool counted_loop = false;
};

}  // namespace pc
