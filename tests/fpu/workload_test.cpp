// The floating-point workload on the host's x87 and on the emulator: the same 64-bit reals from
// both, as close to the C library's as a 64-bit real can be, and the passes as specified.
#include "fpu/workload/workload_paths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using fpu::FloatingPointMode;
using fpu::MathErrors;
using fpu::Operation;

constexpr FloatingPointMode MODES[] = {FloatingPointMode::coprocessor, FloatingPointMode::software};

const char* name(FloatingPointMode mode) { return mode == FloatingPointMode::coprocessor ? "x87" : "emulator"; }

// Stand-ins for the four cells in the PC's memory.
struct Cells {
  alignas(8) uint64_t x = 0, y = 0, z = 0, result = 0;
  fpu::WorkloadCells cells() { return {&x, &y, &z, &result}; }
};

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// How many 64-bit reals lie between two (0 for the same value, NaNs equal to NaNs).
uint64_t ulps_apart(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : UINT64_MAX;
  const auto ordered = [](double d) {
    const auto i = static_cast<int64_t>(bits(d));
    return i < 0 ? INT64_MIN - i : i;
  };
  const int64_t d = ordered(a) - ordered(b);
  return static_cast<uint64_t>(d < 0 ? -d : d);
}

double result_of(FloatingPointMode mode, Operation operation, double x, double z, MathErrors& errors) {
  Cells c;
  c.x = bits(x);
  c.y = fpu::Y_VALUE;
  c.z = bits(z);
  fpu::perform(mode, operation, c.cells(), errors);
  return std::bit_cast<double>(c.result);
}

const double X = std::bit_cast<double>(fpu::X_VALUE);
const double Y = std::bit_cast<double>(fpu::Y_VALUE);
const double Z = std::bit_cast<double>(fpu::Z_VALUE);

TEST(Workload, BothPathsGiveTheSame64BitRealsAsTheCLibraryForEachOperation) {
  ASSERT_EQ(X, 1234.56789);
  ASSERT_EQ(Y, 9876.54321);
  ASSERT_EQ(Z, 0.123456789);
  const struct {
    Operation operation;
    double c_library;
  } cases[] = {
      {Operation::add, X + Y},
      {Operation::subtract, X - Y},
      {Operation::multiply, X * Y},
      {Operation::divide, X / Y},
      {Operation::square_root, std::sqrt(X)},
      {Operation::logarithm, std::log(X)},
      {Operation::exponential, std::exp(Z)},
      {Operation::sine, std::sin(X)},
      {Operation::hyperbolic_sine, std::sinh(X)},
      {Operation::arcsine, std::asin(Z)},
  };
  ASSERT_EQ(std::size(cases), fpu::PASS_OPERATIONS.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.operation));
    MathErrors x87_errors;
    MathErrors emulator_errors;
    const double x87 = result_of(FloatingPointMode::coprocessor, c.operation, X, Z, x87_errors);
    const double emulated = result_of(FloatingPointMode::software, c.operation, X, Z, emulator_errors);
    EXPECT_EQ(bits(x87), bits(emulated));
    EXPECT_LE(ulps_apart(emulated, c.c_library), 1u) << emulated << " against " << c.c_library;
    EXPECT_EQ(x87_errors, emulator_errors);
  }
}

TEST(Workload, EveryPassSetsTheOperandsPerformsAllTenAndOverflowsTheHyperbolicSineSilently) {
  for (const FloatingPointMode mode : MODES) {
    SCOPED_TRACE(name(mode));
    Cells c;
    MathErrors errors;
    fpu::run_passes(mode, c.cells(), 3, errors);
    EXPECT_EQ(c.x, fpu::X_VALUE);
    EXPECT_EQ(c.y, fpu::Y_VALUE);
    EXPECT_EQ(c.z, fpu::Z_VALUE);
    EXPECT_LE(ulps_apart(std::bit_cast<double>(c.result), std::asin(Z)), 1u);  // the last operation's
    EXPECT_EQ(errors, (MathErrors{.domain = 0, .range = 3}));
  }
}

TEST(Workload, ACountOfZeroOrLessDoesNoWork) {
  for (const FloatingPointMode mode : MODES) {
    for (const int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
      SCOPED_TRACE(name(mode));
      Cells c;
      c.result = 0x1234;
      MathErrors errors;
      fpu::run_passes(mode, c.cells(), count, errors);
      EXPECT_EQ(c.x, 0u);
      EXPECT_EQ(c.result, 0x1234u);
      EXPECT_EQ(errors, MathErrors{});
    }
  }
}

// The math functions away from the workload's operands: their other branches and their errors.
TEST(Workload, MathFunctionsKeepTheirPrecisionAndReportTheirErrorsOnBothPaths) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    Operation operation;
    double operand;
    double c_library;
    MathErrors errors;
  } cases[] = {
      {Operation::hyperbolic_sine, 0.1, std::sinh(0.1), {}},
      {Operation::hyperbolic_sine, -3.0, std::sinh(-3.0), {}},
      {Operation::hyperbolic_sine, 710.0, std::sinh(710.0), {}},
      {Operation::hyperbolic_sine, -711.0, -inf, {.domain = 0, .range = 1}},
      {Operation::exponential, 1.0, std::exp(1.0), {}},
      {Operation::exponential, -700.5, std::exp(-700.5), {}},
      {Operation::exponential, -800.0, 0.0, {}},
      {Operation::exponential, 710.0, inf, {.domain = 0, .range = 1}},
      {Operation::logarithm, 0.5, std::log(0.5), {}},
      {Operation::logarithm, 1e-300, std::log(1e-300), {}},
      {Operation::logarithm, -1.0, nan, {.domain = 1, .range = 0}},
      {Operation::square_root, -4.0, nan, {.domain = 1, .range = 0}},
      {Operation::arcsine, -1.0, std::asin(-1.0), {}},
      {Operation::arcsine, 0.999, std::asin(0.999), {}},
      {Operation::arcsine, 2.0, nan, {.domain = 1, .range = 0}},
      {Operation::sine, -0.5, std::sin(-0.5), {}},
      {Operation::sine, 1e300, nan, {.domain = 1, .range = 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.operation) << " of " << c.operand);
    double results[2];
    for (int path = 0; path < 2; ++path) {
      MathErrors errors;
      results[path] = result_of(MODES[path], c.operation, c.operand, c.operand, errors);
      EXPECT_LE(ulps_apart(results[path], c.c_library), 1u) << name(MODES[path]) << ": " << results[path];
      EXPECT_EQ(errors, c.errors) << name(MODES[path]);
    }
    EXPECT_EQ(ulps_apart(results[0], results[1]), 0u);
  }
}

}  // namespace
