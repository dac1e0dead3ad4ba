// The suite's pseudo-random generator, a linear congruential one with a 32-bit state: each draw
// sets state = state * 214013 + 2531011 (mod 2^32) and yields bits 16 to 30 of the new state
// (0 to 32767). Every program starts it from state 1, so each run visits the same records,
// sectors and strings.
#pragma once

#include <cstdint>

namespace kw {

class RandomGenerator {
 public:
  static constexpr uint32_t SEED = 1;

  explicit RandomGenerator(uint32_t seed = SEED) : state_(seed) {}

  uint16_t draw() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<uint16_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

}  // namespace kw
