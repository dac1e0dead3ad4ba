// The workload on the host's coprocessor. On x86-64 that is the x87: each coprocessor
// instruction of the math library is that very instruction, and the 64-bit reals are loaded and
// stored by FLD and FSTP on the PC's memory. On any other processor each instruction is the C
// library's operation of the same meaning on a long double.
//
// Every load, constant and special instruction is a volatile asm statement (a volatile cell or
// a library call elsewhere), so the compiler runs each one where the library has it, in every
// pass: it may not keep a constant such as FLDLN2's in a register from one pass to the next. The
// arithmetic in between works on those values, so it cannot be moved out of the pass either.

#include "workload_paths.h"

#if !defined(__x86_64__)
#include <bit>
#include <cmath>
#include <numbers>
#endif

namespace fpu {

namespace {

#if defined(__x86_64__)
struct HostFpu {
  using Real = long double;  // an x87 register

  static Real load(const volatile uint64_t& cell) {
    Real r;
    asm volatile("fldl %1" : "=t"(r) : "m"(cell));
    return r;
  }
  static void store(volatile uint64_t& cell, Real value) { asm volatile("fstpl %0" : "=m"(cell) : "t"(value) : "st"); }
  static Real constant(uint64_t bits) {
    const uint64_t in_memory = bits;
    Real r;
    asm volatile("fldl %1" : "=t"(r) : "m"(in_memory));
    return r;
  }
  static Real one() {
    Real r;
    asm volatile("fld1" : "=t"(r));
    return r;
  }
  static Real log2_e() {
    Real r;
    asm volatile("fldl2e" : "=t"(r));
    return r;
  }
  static Real ln2() {
    Real r;
    asm volatile("fldln2" : "=t"(r));
    return r;
  }
  static Real add(Real a, Real b) { return a + b; }
  static Real subtract(Real a, Real b) { return a - b; }
  static Real multiply(Real a, Real b) { return a * b; }
  static Real divide(Real a, Real b) { return a / b; }
  static Real square_root(Real a) {
    asm volatile("fsqrt" : "+t"(a));
    return a;
  }
  static Real round_to_integer(Real a) {
    asm volatile("frndint" : "+t"(a));
    return a;
  }
  static Real scale(Real a, Real n) {
    asm volatile("fscale" : "+t"(a) : "u"(n));
    return a;
  }
  static Real absolute(Real a) {
    asm volatile("fabs" : "+t"(a));
    return a;
  }
  static Real negate(Real a) {
    asm volatile("fchs" : "+t"(a));
    return a;
  }
  static bool less(Real a, Real b) { return a < b; }
  static Real two_to_x_minus_1(Real x) {
    asm volatile("f2xm1" : "+t"(x));
    return x;
  }
  static Real y_log2_x(Real y, Real x) {
    Real r;
    asm volatile("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
  }
  static Real arctangent(Real y, Real x) {
    Real r;
    asm volatile("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
  }
  static Real sine(Real x) {
    asm volatile("fsin" : "+t"(x));
    return x;
  }
};
#else
// The math library relies on the coprocessor's range and precision (e^x up to sinh's bound,
// denormal results of e^x), which a 64-bit real lacks, so here a register is a long double,
// at least as wide as the x87's (on arm64 a 128-bit real, which the processor computes in
// software).
struct HostFpu {
  using Real = long double;

  static Real load(const volatile uint64_t& cell) { return std::bit_cast<double>(uint64_t{cell}); }
  static void store(volatile uint64_t& cell, Real value) { cell = std::bit_cast<uint64_t>(static_cast<double>(value)); }
  // A constant comes from memory in every pass, as FLD m64 brings it; FLD1, FLDL2E and FLDLN2
  // bring theirs at the register's own precision.
  static Real constant(uint64_t bits) {
    const volatile uint64_t in_memory = bits;
    return load(in_memory);
  }
  static Real register_constant(Real value) {
    const volatile Real in_memory = value;
    return in_memory;
  }
  static Real one() { return register_constant(1.0L); }
  static Real log2_e() { return register_constant(std::numbers::log2e_v<long double>); }
  static Real ln2() { return register_constant(std::numbers::ln2_v<long double>); }
  static Real add(Real a, Real b) { return a + b; }
  static Real subtract(Real a, Real b) { return a - b; }
  static Real multiply(Real a, Real b) { return a * b; }
  static Real divide(Real a, Real b) { return a / b; }
  static Real square_root(Real a) { return std::sqrt(a); }
  static Real round_to_integer(Real a) { return std::nearbyint(a); }  // FRNDINT: the rounding mode's
  static Real scale(Real a, Real n) { return std::scalbn(a, static_cast<int>(n)); }
  static Real absolute(Real a) { return std::fabs(a); }
  static Real negate(Real a) { return -a; }
  static bool less(Real a, Real b) { return a < b; }
  static Real two_to_x_minus_1(Real x) { return std::expm1(x * std::numbers::ln2_v<long double>); }
  static Real y_log2_x(Real y, Real x) { return y * std::log2(x); }
  static Real arctangent(Real y, Real x) { return std::atan2(y, x); }
  static Real sine(Real x) { return std::sin(x); }
};
#endif

}  // namespace

void run_passes_on_coprocessor(const WorkloadCells& cells, int16_t count, MathErrors& errors) {
  HostFpu fpu;
  run_passes(fpu, cells, count, errors);
}

void perform_on_coprocessor(Operation operation, const WorkloadCells& cells, MathErrors& errors) {
  HostFpu fpu;
  perform(fpu, operation, cells, errors);
}

}  // namespace fpu
