// The emulator's inner working precision: reals with 128-bit significands, in which the
// transcendental instructions are computed before their results are rounded to 64 bits.
//
// A Wide is significand × 2^(exponent - 127) with bit 127 of the significand set, or zero (a
// significand of 0). Products and quotients are truncated, so every operation is off by less
// than 2^-126 of its result; the series built from them stay far below the 2^-64 that matters.
#pragma once

#include <cstdint>

#include "extended_format.h"

namespace fpu::soft {

struct Wide {
  bool negative = false;
  int32_t exponent = 0;
  u128 significand = 0;
  bool is_zero() const { return significand == 0; }
};

inline constexpr Wide WIDE_ONE{false, 0, u128{1} << 127};

// A 128-bit constant, its significand given as two 64-bit halves.
constexpr Wide wide_constant(int32_t exponent, uint64_t high, uint64_t low) {
  return Wide{false, exponent, (u128{high} << 64) | low};
}

Wide to_wide(const Unpacked& finite);
Wide to_wide(int64_t integer);
Extended to_extended(const Wide& value);  // rounded to nearest

Wide operator-(Wide value);
Wide operator+(const Wide& a, const Wide& b);
Wide operator-(const Wide& a, const Wide& b);
Wide operator*(const Wide& a, const Wide& b);
Wide operator/(const Wide& a, const Wide& b);
Wide divide_small(const Wide& a, uint32_t divisor);  // a / divisor, divisor > 0
Wide times_power_of_two(Wide a, int32_t power);
// -1, 0 or 1 as |a| is less than, equal to or greater than |b|.
int compare_magnitude(const Wide& a, const Wide& b);

// Σ term_k until a term no longer reaches the sum's last bit, where term_0 = first and
// term_k = term_(k-1) × ratio / divisor(k).
template <typename Divisor>
Wide sum_series(const Wide& first, const Wide& ratio, Divisor divisor) {
  Wide sum = first;
  Wide term = first;
  for (uint32_t k = 1;; ++k) {
    term = divide_small(term * ratio, divisor(k));
    if (term.is_zero() || term.exponent < sum.exponent - 130) return sum;
    sum = sum + term;
  }
}

}  // namespace fpu::soft
