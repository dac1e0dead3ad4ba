#include "extended_format.h"

namespace fpu::soft {

namespace {

constexpr int32_t BIAS = 0x3FFF;
constexpr uint64_t HALF = uint64_t{1} << 63;

uint16_t sign_bit(bool negative) { return negative ? SIGN_BIT : 0; }

}  // namespace

int leading_zeros(u128 value) {
  const auto high = static_cast<uint64_t>(value >> 64);
  if (high != 0) return __builtin_clzll(high);
  return 64 + __builtin_clzll(static_cast<uint64_t>(value));
}

u128 shift_right_sticky(u128 value, uint32_t count) {
  if (count == 0) return value;
  if (count >= 128) return value != 0 ? 1 : 0;
  const u128 lost = value & ((u128{1} << count) - 1);
  return (value >> count) | (lost != 0 ? 1 : 0);
}

Unpacked unpack(Extended x) {
  Unpacked u;
  u.negative = (x.sign_exponent & SIGN_BIT) != 0;
  const int32_t biased = x.sign_exponent & MAX_BIASED_EXPONENT;
  if (biased == MAX_BIASED_EXPONENT) {
    u.kind = (x.significand << 1) == 0 ? Kind::infinity : Kind::nan;
    u.significand = x.significand;
    return u;
  }
  if (x.significand == 0) {
    u.kind = Kind::zero;
    return u;
  }
  if (biased != 0 && (x.significand & INTEGER_BIT) == 0) {
    // An unnormal: the 80387 refuses it as an invalid operand.
    u.kind = Kind::nan;
    u.significand = INDEFINITE.significand;
    return u;
  }
  u.kind = Kind::finite;
  // A denormal's exponent is that of the smallest normal; normalizing lowers it further.
  const int shift = __builtin_clzll(x.significand);
  u.significand = x.significand << shift;
  u.exponent = (biased == 0 ? 1 : biased) - BIAS - shift;
  return u;
}

Extended pack(bool negative, int32_t exponent, u128 significand) {
  int32_t biased = exponent + BIAS;
  if (biased <= 0) {
    significand = shift_right_sticky(significand, static_cast<uint32_t>(1 - biased));
    biased = 0;
  }
  auto high = static_cast<uint64_t>(significand >> 64);
  const auto low = static_cast<uint64_t>(significand);
  if (low > HALF || (low == HALF && (high & 1) != 0)) {
    ++high;
    if (high == 0) {  // carried out of the significand
      high = INTEGER_BIT;
      ++biased;
    } else if (biased == 0 && (high & INTEGER_BIT) != 0) {
      biased = 1;  // a denormal rounded up to the smallest normal
    }
  }
  if (biased >= MAX_BIASED_EXPONENT) return infinity(negative);
  return Extended{high, static_cast<uint16_t>(sign_bit(negative) | biased)};
}

Extended zero(bool negative) { return Extended{0, sign_bit(negative)}; }

Extended infinity(bool negative) {
  return Extended{INTEGER_BIT, static_cast<uint16_t>(sign_bit(negative) | MAX_BIASED_EXPONENT)};
}

Extended quiet(Extended nan) { return Extended{nan.significand | INTEGER_BIT | QUIET_BIT, nan.sign_exponent}; }

Extended propagate_nan(Extended a, Extended b) {
  const bool a_nan = unpack(a).kind == Kind::nan;
  const bool b_nan = unpack(b).kind == Kind::nan;
  if (a_nan && b_nan) return quiet((a.significand << 1) >= (b.significand << 1) ? a : b);
  return quiet(a_nan ? a : b);
}

Extended from_integer(bool negative, uint64_t magnitude) {
  if (magnitude == 0) return zero(negative);
  const int shift = __builtin_clzll(magnitude);
  return pack(negative, 63 - shift, u128{magnitude << shift} << 64);
}

}  // namespace fpu::soft
