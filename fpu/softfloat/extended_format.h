// The emulator's working forms of an extended real: unpacked into sign, unbiased exponent and
// significand for arithmetic, and packed back with rounding to 64 bits.
#pragma once

#include <cstdint>

#include "extended.h"

namespace fpu::soft {

using u128 = unsigned __int128;

enum class Kind { zero, finite, infinity, nan };

// A finite value is significand × 2^(exponent - 63) with bit 63 of the significand set
// (denormals arrive normalized, with an exponent below the format's range).
struct Unpacked {
  Kind kind = Kind::zero;
  bool negative = false;
  int32_t exponent = 0;
  uint64_t significand = 0;
};

inline constexpr uint16_t SIGN_BIT = 0x8000;
inline constexpr uint16_t MAX_BIASED_EXPONENT = 0x7FFF;
inline constexpr uint64_t INTEGER_BIT = uint64_t{1} << 63;
inline constexpr uint64_t QUIET_BIT = uint64_t{1} << 62;

// The indefinite NaN: what a masked invalid operation delivers.
inline constexpr Extended INDEFINITE{0xC000000000000000, 0xFFFF};

Unpacked unpack(Extended x);

// significand × 2^(exponent - 127), the significand normalized (bit 127 set), rounded to 64 bits
// to nearest even. Too large: an infinity. Too small: a denormal or zero.
Extended pack(bool negative, int32_t exponent, u128 significand);

Extended zero(bool negative);
Extended infinity(bool negative);
// A NaN operand comes back quiet; of two NaNs the one with the larger significand wins.
Extended quiet(Extended nan);
Extended propagate_nan(Extended a, Extended b);

// Shifts right by `count`, ORing every bit shifted out into bit 0 (so rounding still sees them).
u128 shift_right_sticky(u128 value, uint32_t count);
int leading_zeros(u128 value);  // of a non-zero value

// Integer magnitudes as extended reals (exact).
Extended from_integer(bool negative, uint64_t magnitude);

}  // namespace fpu::soft
