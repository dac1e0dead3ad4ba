// The timed reference machines against sequences timed on real machines with the 8253 timer
// (the Zen timer, which reads timer 0 at its 838 ns counts and takes off its own overhead),
// as published in Michael Abrash's "Zen of Assembly Language" (1990, chapters 4, 10 and 12) and
// "Graphics Programming Black Book" (1997, chapters 4 and 11). The timing takes its figures from
// the processors' tables and the buses' behaviour these books describe, so each row is a
// prediction; two of them are where that behaviour was read: the run of jumps (listing 12-1)
// shows what a jump's published time holds, the run of shifts (listing 4-5) the refresh's hold.
#include <gtest/gtest.h>

#include <cmath>

#include "interpreter_machine.h"
#include "tests/support/reference_machines.h"

namespace pc::test {
namespace {

// A sequence as it was timed.
struct MeasuredSequence {
  const char* name;
  const char* source;
  const ReferenceMachine* machine;
  std::vector<uint8_t> body;
  enum Form { repeated, loop, counted } form;  // `body` repeated, a loop on DS:0010h, or CX times
  double measured_clocks;                      // a unit's clocks: the published time of one unit, in clocks
  uint16_t ax = 0;
  uint16_t si_di = 0;  // where a string instruction starts
  // The model's error allowed: 3%, or more where it is known to miss and why (the README's table).
  double tolerance = 0.03;
};

// The clocks of the 4.77 MHz PC in the microseconds the Zen timer printed.
constexpr double pc_clocks(double us) { return us * 4.772727; }

// clang-format off
const MeasuredSequence SEQUENCES[] = {
    // Zen of Assembly Language, chapter 4 (Black Book chapter 4 the same).
    {"DEC BYTE [mem]; JNZ (listing 4-1)", "Zen ch. 4: 10.03 us a loop", &PC_4_77,
     {0xFE, 0x0E, 0x10, 0x00, 0x75, 0xFA}, MeasuredSequence::loop, pc_clocks(10.03)},
    {"DEC WORD [mem]; JNZ (listing 4-2)", "Zen ch. 4: 12.05 us a loop", &PC_4_77,
     {0xFF, 0x0E, 0x10, 0x00, 0x75, 0xFA}, MeasuredSequence::loop, pc_clocks(12.05)},
    {"REP LODSW (listing 4-3)", "Zen ch. 4: 3.77 us a word", &PC_4_77, {0xF3, 0xAD},
     MeasuredSequence::counted, pc_clocks(3.77)},
    {"REP LODSB (listing 4-4)", "Zen ch. 4: 5.49 us for two bytes", &PC_4_77, {0xF3, 0xAC},
     MeasuredSequence::counted, pc_clocks(5.49 / 2)},
    {"SHR AX, 1 (listing 4-5)", "Zen ch. 4: 1.81 us each", &PC_4_77, {0xD1, 0xE8},
     MeasuredSequence::repeated, pc_clocks(1.81)},
    {"MUL AX; SHR AX, 1 (listing 4-6)", "Zen ch. 4: 25.14 us a pair", &PC_4_77,
     {0xF7, 0xE0, 0xD1, 0xE8}, MeasuredSequence::repeated, pc_clocks(25.14)},
    {"MOV AL, 0 (listing 4-7)", "Zen ch. 4: 1.81 us each", &PC_4_77, {0xB0, 0x00},
     MeasuredSequence::repeated, pc_clocks(1.81)},
    {"SUB AL, AL (listing 4-8)", "Zen ch. 4: 1.81 us each", &PC_4_77, {0x28, 0xC0},
     MeasuredSequence::repeated, pc_clocks(1.81)},
    {"MUL AX (listing 4-9)", "Zen ch. 4: 24.72 us each", &PC_4_77, {0xF7, 0xE0},
     MeasuredSequence::repeated, pc_clocks(24.72)},
    {"REP MOVSW (Black Book listing 4.12)", "BB ch. 4: 1.39 us a byte accessed, four a word", &PC_4_77,
     {0xF3, 0xA5}, MeasuredSequence::counted, pc_clocks(4 * 1.39)},
    // Zen of Assembly Language, chapter 12.
    {"JMP SHORT to the next (listing 12-1)", "Zen ch. 12: 3.77 us each", &PC_4_77, {0xEB, 0x00},
     MeasuredSequence::repeated, pc_clocks(3.77)},
    {"IMUL AX (listing 12-2)", "Zen ch. 12: 26.82 us each", &PC_4_77, {0xF7, 0xE8},
     MeasuredSequence::repeated, pc_clocks(26.82)},
    {"IMUL AX; JMP SHORT (listing 12-3)", "Zen ch. 12: 31.18 us a pair", &PC_4_77,
     {0xF7, 0xE8, 0xEB, 0x00}, MeasuredSequence::repeated, pc_clocks(31.18)},
    {"PUSH AX; JMP SHORT (listing 12-4)", "Zen ch. 12: 6704 us for 1000", &PC_4_77,
     {0x50, 0xEB, 0x00}, MeasuredSequence::repeated, pc_clocks(6.704)},
    {"PUSH AX (listing 12-5)", "Zen ch. 12: 3142 us for 1000", &PC_4_77, {0x50},
     MeasuredSequence::repeated, pc_clocks(3.142)},
    // Zen of Assembly Language, chapter 10.
    // The reads of MOV AL,[SI] and LODSB wait for the fetch cycle under way as the bus refills
    // the queue; with INC SI after it the bus is the bound, and the read's preempted prefetch
    // costs it.
    {"MOV AL, [SI]; INC SI (listing 10-1)", "Zen ch. 10: 3.77 ms for 1000", &PC_4_77, {0x8A, 0x04, 0x46},
     MeasuredSequence::repeated, pc_clocks(3.77)},
    {"LODSB (listing 10-2)", "Zen ch. 10: 2.83 ms for 1000", &PC_4_77, {0xAC}, MeasuredSequence::repeated,
     pc_clocks(2.83)},
    {"MOV AL, [SI] (listing 10-3)", "Zen ch. 10: 3.11 ms for 1000", &PC_4_77, {0x8A, 0x04},
     MeasuredSequence::repeated, pc_clocks(3.11)},
    {"MOV [DI], AX; INC DI; INC DI; LOOP (listing 10-7)", "Zen ch. 10: 10.06 ms for 1000 words", &PC_4_77,
     {0x89, 0x05, 0x47, 0x47, 0xE2, 0xFA}, MeasuredSequence::counted, pc_clocks(10.06)},
    {"REP STOSW (listing 10-8)", "Zen ch. 10: 3.03 ms for 1000 words", &PC_4_77, {0xF3, 0xAB},
     MeasuredSequence::counted, pc_clocks(3.03)},
    // Black Book chapter 11, on a 10 MHz one-wait-state AT: the clocks are the AT's.
    {"MOV WORD [mem], 0 (listing 11.1)", "BB ch. 11: 12.7 cycles each", &AT_8,
     {0xC7, 0x06, 0x10, 0x00, 0x00, 0x00}, MeasuredSequence::repeated, 12.7},
    {"REP MOVSW, odd addresses (listing 11.2)", "BB ch. 11: 12.7 cycles a word", &AT_8, {0xF3, 0xA5},
     MeasuredSequence::counted, 12.7, 0, 1},
    {"REP MOVSW, even addresses (listing 11.3)", "BB ch. 11: 6.4 cycles a word", &AT_8, {0xF3, 0xA5},
     MeasuredSequence::counted, 6.4},
    // The published 8 clocks, the bus cycle under way when the LOOP redirects the bus (1 on
    // average) and the loop's word in 3: the model misses by a little more than 3%, as the mean
    // wait stands for the loop's own phase of the bus, which is not known (the README's table).
    {"LOOP to itself (Black Book ch. 11)", "BB ch. 11: 12.5 cycles a loop", &AT_8, {0xE2, 0xFE},
     MeasuredSequence::counted, 12.5, 0, 0, 0.04},
};
// clang-format on

void PrintTo(const MeasuredSequence& s, std::ostream* os) { *os << s.name; }

// The clocks of `units` of the sequence on its machine, with the refresh.
uint64_t clocks_of(const MeasuredSequence& s, unsigned units) {
  Machine m(s.machine->processor);
  m.cpu.set_timing(&reference_timing(*s.machine));
  Regs r = Machine::regs();
  r.ax = s.ax;
  std::vector<uint8_t> code;
  switch (s.form) {
    case MeasuredSequence::repeated:
      for (unsigned i = 0; i < units; ++i) code.insert(code.end(), s.body.begin(), s.body.end());
      // MOV SP back to where the call left it, for the sequences that push.
      code.insert(code.end(), {0xBC, uint8_t(Machine::STACK_TOP - 2), uint8_t((Machine::STACK_TOP - 2) >> 8)});
      break;
    case MeasuredSequence::loop:
      // The counter at DS:0010h.
      m.load(Machine::DATA, 0x10, std::vector<uint8_t>{uint8_t(units), uint8_t(units >> 8)});
      code = s.body;
      break;
    case MeasuredSequence::counted:
      r.cx = static_cast<uint16_t>(units);
      r.si = r.di = s.si_di;
      r.es = r.ds;
      code = s.body;
      break;
  }
  m.run(code, r);
  return m.cpu.cycles();
}

class Measured : public testing::TestWithParam<MeasuredSequence> {};

// The clocks a unit takes in a long run: the difference that doubling the run makes.
TEST_P(Measured, MatchesTheRealMachine) {
  const MeasuredSequence& s = GetParam();
  const unsigned units = s.form == MeasuredSequence::loop ? 100 : 1000;
  const double model = double(clocks_of(s, 2 * units) - clocks_of(s, units)) / units;
  const double error = (model - s.measured_clocks) / s.measured_clocks;
  EXPECT_LE(std::fabs(error), s.tolerance) << "model " << model << " measured " << s.measured_clocks;
}

INSTANTIATE_TEST_SUITE_P(RealMachines, Measured, testing::ValuesIn(SEQUENCES));

}  // namespace
}  // namespace pc::test
