// The workload on the host's x87: each coprocessor instruction of the math library is that very
// instruction, and the 64-bit reals are loaded and stored by FLD and FSTP on the PC's memory.
//
// Every load, constant and special instruction is a volatile asm statement, so the compiler runs
// each one where the library has it, in every pass: it may not keep a constant such as FLDLN2's
// in a register from one pass to the next. The arithmetic in between works on those values, so
// it cannot be moved out of the pass either.

#include "workload_paths.h"

namespace fpu {

namespace {

struct X87 {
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

}  // namespace

void run_passes_on_coprocessor(const WorkloadCells& cells, int16_t count, MathErrors& errors) {
  X87 x87;
  run_passes(x87, cells, count, errors);
}

void perform_on_coprocessor(Operation operation, const WorkloadCells& cells, MathErrors& errors) {
  X87 x87;
  perform(x87, operation, cells, errors);
}

}  // namespace fpu
