// F2XM1 and FYL2X: powers of two and logarithms to base two.
#include "extended.h"
#include "wide.h"
#include "wide_constants.h"

namespace fpu::soft {

namespace {

// 2^x - 1 = e^u - 1 with u = x ln 2, as u × Σ u^k / (k + 1)!, so that a small x keeps its full
// relative precision.
Wide two_to_x_minus_1(const Wide& x) {
  const Wide u = x * WIDE_LN2;
  return u * sum_series(WIDE_ONE, u, [](uint32_t k) { return k + 1; });
}

// log2(m) for 1/√2 <= m < √2: with s = (m - 1) / (m + 1), ln m = 2s Σ s^2k / (2k + 1).
Wide log2_near_one(const Wide& m) {
  const Wide s = (m - WIDE_ONE) / (m + WIDE_ONE);
  if (s.is_zero()) return s;
  const Wide s2 = s * s;
  Wide sum = WIDE_ONE;
  Wide power = WIDE_ONE;
  for (uint32_t k = 1;; ++k) {
    power = power * s2;
    const Wide term = divide_small(power, 2 * k + 1);
    if (term.exponent < sum.exponent - 130) break;
    sum = sum + term;
  }
  return times_power_of_two(s * sum, 1) * WIDE_LOG2_E;
}

}  // namespace

Extended two_to_x_minus_1(Extended x) {
  const Unpacked u = unpack(x);
  switch (u.kind) {
    case Kind::nan: return quiet(x);
    case Kind::zero: return x;
    case Kind::infinity: return INDEFINITE;
    case Kind::finite: break;
  }
  const bool within_one = u.exponent < 0 || (u.exponent == 0 && u.significand == INTEGER_BIT);
  if (!within_one) return INDEFINITE;
  return to_extended(two_to_x_minus_1(to_wide(u)));
}

Extended y_log2_x(Extended y, Extended x) {
  const Unpacked a = unpack(y);
  const Unpacked b = unpack(x);
  if (a.kind == Kind::nan || b.kind == Kind::nan) return propagate_nan(y, x);
  if (b.negative && b.kind != Kind::zero) return INDEFINITE;  // the logarithm of a negative number
  if (b.kind == Kind::zero) {
    // log2(0) = -∞ (a zero divide): y × -∞, unless y is 0.
    return a.kind == Kind::zero ? INDEFINITE : infinity(!a.negative);
  }
  const bool x_is_one = b.kind == Kind::finite && b.exponent == 0 && b.significand == INTEGER_BIT;
  if (b.kind == Kind::infinity) return a.kind == Kind::zero ? INDEFINITE : infinity(a.negative);
  if (a.kind == Kind::infinity) {
    if (x_is_one) return INDEFINITE;
    return infinity(a.negative != (b.exponent < 0));
  }
  if (a.kind == Kind::zero) return zero(a.negative != (b.exponent < 0));
  // x = m × 2^e with m in [1/√2, √2).
  int32_t e = b.exponent;
  Wide m = to_wide(Unpacked{Kind::finite, false, 0, b.significand});
  if (b.significand > SQRT2_SIGNIFICAND) {
    m = times_power_of_two(m, -1);
    ++e;
  }
  const Wide log2_x = to_wide(int64_t{e}) + log2_near_one(m);
  return to_extended(to_wide(a) * log2_x);
}

}  // namespace fpu::soft
