// FSIN: the operand is reduced by multiples of π/2 exactly enough, then the sine or cosine series
// runs on a remainder of at most π/4.
#include <array>
#include <cstddef>

#include "extended.h"
#include "wide.h"
#include "wide_constants.h"

namespace fpu::soft {

namespace {

// A 320-bit unsigned number, least significant word first.
using Words = std::array<uint64_t, 5>;

Words times_two_over_pi(uint64_t significand) {
  Words product{};
  uint64_t carry = 0;
  for (std::size_t i = 0; i < TWO_OVER_PI_256.size(); ++i) {
    const u128 partial = u128{significand} * TWO_OVER_PI_256[i] + carry;
    product[i] = static_cast<uint64_t>(partial);
    carry = static_cast<uint64_t>(partial >> 64);
  }
  product[4] = carry;
  return product;
}

bool bit_at(const Words& w, int position) { return ((w[position / 64] >> (position % 64)) & 1) != 0; }

// The 64 bits from `position` up (those beyond the top are 0); `position` may be negative.
uint64_t bits_from(const Words& w, int position) {
  uint64_t value = 0;
  for (int i = 0; i < 64; ++i) {
    const int p = position + i;
    if (p >= 0 && p < 320 && bit_at(w, p)) value |= uint64_t{1} << i;
  }
  return value;
}

// Two's complement within the low `bits` bits: 2^bits - w.
Words complement(const Words& w, int bits) {
  Words out{};
  uint64_t borrow = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const u128 difference = u128{0} - w[i] - borrow;
    out[i] = static_cast<uint64_t>(difference);
    borrow = (difference >> 64) != 0 ? 1 : 0;
  }
  for (int p = bits; p < 320; ++p) out[p / 64] &= ~(uint64_t{1} << (p % 64));
  return out;
}

struct Reduced {
  Wide remainder;     // x - k π/2, |remainder| <= π/4
  unsigned quadrant;  // k mod 4
};

// x = significand × 2^(exponent - 63) with π/4 <= x < 2^63. x × 2/π = P × 2^-point with
// P = significand × (2/π × 2^256) and point = 319 - exponent, between 257 and 320.
Reduced reduce(uint64_t significand, int32_t exponent) {
  Words product = times_two_over_pi(significand);
  const int point = 319 - exponent;
  uint64_t k = bits_from(product, point);
  for (int p = point; p < 320; ++p) product[p / 64] &= ~(uint64_t{1} << (p % 64));
  bool negative = false;
  if (bit_at(product, point - 1)) {  // the fraction is a half or more: take the next multiple
    ++k;
    product = complement(product, point);
    negative = true;
  }
  int top = point - 1;
  while (top >= 0 && !bit_at(product, top)) --top;
  if (top < 0) return Reduced{Wide{}, static_cast<unsigned>(k & 3)};
  const u128 fraction = (u128{bits_from(product, top - 63)} << 64) | bits_from(product, top - 127);
  const Wide turns{negative, top - point, fraction};
  return Reduced{turns * WIDE_PI_2, static_cast<unsigned>(k & 3)};
}

// sin r = r Σ (-r²)^j / (2j + 1)!, cos r = Σ (-r²)^j / (2j)!.
Wide sine_series(const Wide& r) {
  if (r.is_zero()) return r;
  return r * sum_series(WIDE_ONE, -(r * r), [](uint32_t j) { return (2 * j) * (2 * j + 1); });
}

Wide cosine_series(const Wide& r) {
  return sum_series(WIDE_ONE, -(r * r), [](uint32_t j) { return (2 * j - 1) * (2 * j); });
}

}  // namespace

Extended sine(Extended x) {
  const Unpacked u = unpack(x);
  switch (u.kind) {
    case Kind::nan: return quiet(x);
    case Kind::zero: return x;
    case Kind::infinity: return INDEFINITE;
    case Kind::finite: break;
  }
  if (u.exponent >= 63) return x;
  Wide magnitude = to_wide(u);
  magnitude.negative = false;
  Reduced reduced{magnitude, 0};
  if (compare_magnitude(magnitude, WIDE_PI_4) > 0) reduced = reduce(u.significand, u.exponent);
  Wide result = (reduced.quadrant & 1) == 0 ? sine_series(reduced.remainder) : cosine_series(reduced.remainder);
  if ((reduced.quadrant & 2) != 0) result = -result;
  if (u.negative) result = -result;
  return to_extended(result);
}

}  // namespace fpu::soft
