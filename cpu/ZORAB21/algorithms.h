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

// Fills the 200 slots from a fresh generator (not timed), then times the exchange sort.
uint16_t string_sort_and_move(pc::Pc& pc);
// Times `passes` passes of the sieve, each setting all flags and then clearing the multiples.
uint16_t prime_sieve(pc::Pc& pc, uint16_t passes);

}  // namespace zorab21
