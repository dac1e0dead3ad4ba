// The workload on the software emulation of the coprocessor. This file is compiled with
// -mgeneral-regs-only, like the emulator itself: the math library's instantiation below cannot
// touch a floating-point register.
#include "fpu/softfloat/extended.h"
#include "workload_paths.h"

namespace fpu {

namespace {

struct Emulator {
  using Real = soft::Extended;

  static Real load(const volatile uint64_t& cell) { return soft::load_double(cell); }
  static void store(volatile uint64_t& cell, Real value) { cell = soft::store_double(value); }
  static Real constant(uint64_t bits) { return soft::load_double(bits); }
  static Real one() { return soft::ONE; }
  static Real log2_e() { return soft::LOG2_E; }
  static Real ln2() { return soft::LN2; }
  static Real add(Real a, Real b) { return soft::add(a, b); }
  static Real subtract(Real a, Real b) { return soft::subtract(a, b); }
  static Real multiply(Real a, Real b) { return soft::multiply(a, b); }
  static Real divide(Real a, Real b) { return soft::divide(a, b); }
  static Real square_root(Real a) { return soft::square_root(a); }
  static Real round_to_integer(Real a) { return soft::round_to_integer(a); }
  static Real scale(Real a, Real n) { return soft::scale(a, n); }
  static Real absolute(Real a) { return soft::absolute(a); }
  static Real negate(Real a) { return soft::negate(a); }
  static bool less(Real a, Real b) { return soft::compare(a, b) == soft::Comparison::less; }
  static Real two_to_x_minus_1(Real x) { return soft::two_to_x_minus_1(x); }
  static Real y_log2_x(Real y, Real x) { return soft::y_log2_x(y, x); }
  static Real arctangent(Real y, Real x) { return soft::arctangent(y, x); }
  static Real sine(Real x) { return soft::sine(x); }
};

}  // namespace

void run_passes_in_software(const WorkloadCells& cells, int16_t count, MathErrors& errors) {
  Emulator emulator;
  run_passes(emulator, cells, count, errors);
}

void perform_in_software(Operation operation, const WorkloadCells& cells, MathErrors& errors) {
  Emulator emulator;
  perform(emulator, operation, cells, errors);
}

}  // namespace fpu
