// Tests 5 and 6: a string exchange sort and a prime sieve, compiled C++ working on data in the
// routine's stack frame in the PC's memory.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace zorab21 {

inline constexpr uint16_t STRING_COUNT = 200;
inline constexpr uint16_t STRING_SLOT_BYTES = 16;  // up to 15 characters and a NUL
// The 200 slots, then the temporary slot.
inline constexpr uint16_t STRING_FRAME_BYTES = (STRING_COUNT + 1) * STRING_SLOT_BYTES;

inline constexpr uint16_t SIEVE_FLAGS = 8191;  // flag i stands for the odd number 2i + 3
inline constexpr uint16_t SIEVE_PASSES = 10;

// The suite's pseudo-random generator: state = state * 214013 + 2531011 (mod 2^32), each draw
// bits 16 to 30 of the new state. It starts from state 1, so every run draws the same values.
class RandomGenerator {
 public:
  uint16_t next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<uint16_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_ = 1;
};

// Fills the 200 slots from a fresh generator (not timed), then times the exchange sort.
uint16_t string_sort_and_move(pc::Pc& pc);
// Times `passes` passes of the sieve, each setting all flags and then clearing the multiples.
uint16_t prime_sieve(pc::Pc& pc, uint16_t passes);

}  // namespace zorab21
