// FPATAN: the angle of a point, in all four quadrants.
#include "extended.h"
#include "wide.h"
#include "wide_constants.h"

namespace fpu::soft {

namespace {

// arctan(t) for 0 <= t <= 1: with c = k/8 the nearest eighth, arctan t = arctan c + arctan r,
// r = (t - c) / (1 + tc), |r| <= 1/16, and arctan r = r Σ (-r²)^j / (2j + 1).
Wide arctangent_to_one(const Wide& t) {
  // k = round(8t), from the bits of 8t = significand × 2^(exponent + 3 - 127).
  uint32_t k = 0;
  const int32_t exponent = t.exponent + 3;
  if (t.is_zero() || exponent < -1) {
    k = 0;
  } else {
    const int shift = 127 - exponent;  // 124 to 128
    const u128 integer = shift >= 128 ? 0 : t.significand >> shift;
    const bool half = ((t.significand >> (shift - 1)) & 1) != 0;
    k = static_cast<uint32_t>(integer) + (half ? 1 : 0);
  }
  Wide r = t;
  Wide base;
  if (k != 0) {
    const Wide c = times_power_of_two(to_wide(int64_t{k}), -3);
    r = (t - c) / (WIDE_ONE + t * c);
    base = ARCTANGENT_OF_EIGHTHS[k - 1];
  }
  if (r.is_zero()) return base;
  const Wide minus_r2 = -(r * r);
  Wide sum = WIDE_ONE;
  Wide power = WIDE_ONE;
  for (uint32_t j = 1;; ++j) {
    power = power * minus_r2;
    const Wide term = divide_small(power, 2 * j + 1);
    if (term.exponent < sum.exponent - 130) break;
    sum = sum + term;
  }
  return base + r * sum;
}

Extended signed_angle(bool negative, const Wide& angle) {
  Wide a = angle;
  a.negative = negative;
  return to_extended(a);
}

}  // namespace

Extended arctangent(Extended y, Extended x) {
  const Unpacked a = unpack(y);
  const Unpacked b = unpack(x);
  if (a.kind == Kind::nan || b.kind == Kind::nan) return propagate_nan(y, x);
  const bool left = b.negative;  // the point lies left of the y axis (x < 0 or x = -0)
  // The angle for |y|; the sign of y is the angle's.
  if (a.kind == Kind::zero) return left ? signed_angle(a.negative, WIDE_PI) : zero(a.negative);
  if (a.kind == Kind::infinity) {
    if (b.kind == Kind::infinity) return signed_angle(a.negative, left ? WIDE_PI - WIDE_PI_4 : WIDE_PI_4);
    return signed_angle(a.negative, WIDE_PI_2);
  }
  if (b.kind == Kind::zero) return signed_angle(a.negative, WIDE_PI_2);
  if (b.kind == Kind::infinity) return left ? signed_angle(a.negative, WIDE_PI) : zero(a.negative);

  Wide up = to_wide(a);
  Wide across = to_wide(b);
  up.negative = false;
  across.negative = false;
  const bool steep = compare_magnitude(up, across) > 0;
  Wide angle = steep ? WIDE_PI_2 - arctangent_to_one(across / up) : arctangent_to_one(up / across);
  if (left) angle = WIDE_PI - angle;
  return signed_angle(a.negative, angle);
}

}  // namespace fpu::soft
