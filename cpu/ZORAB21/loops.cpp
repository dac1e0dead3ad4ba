#include "loops.h"

#include <span>

#include "common/stopwatch.h"

extern "C" {
extern const uint8_t zorab21_loops[], zorab21_loops_end[];
extern const uint8_t zorab21_ready[], zorab21_do_nothing[], zorab21_add[], zorab21_multiply[];
}

namespace zorab21 {

namespace {

uint16_t entry_of(const uint8_t* label) { return static_cast<uint16_t>(label - zorab21_loops); }

// The routine's own stack frame holds the operands; BP points just above it. Everything but the
// loop itself (and its count load and operand stores) is set up before the stopwatch starts.
uint16_t timed_loop(pc::Pc& pc, const LoopCode& loops, uint16_t entry, uint16_t outer_count) {
  pc::StackFrame frame(pc, LOOP_FRAME_BYTES);
  pc::Regs r = pc.program_regs();
  r.bp = static_cast<uint16_t>(frame.address().offset + LOOP_FRAME_BYTES);
  r.ax = outer_count;
  kw::stopwatch_start(pc);
  pc.call(loops.code, entry, r);
  return kw::stopwatch_stop(pc);
}

}  // namespace

LoopCode load_loops(pc::Pc& pc) {
  LoopCode loops;
  loops.code = pc.load_code(std::span(zorab21_loops, static_cast<size_t>(zorab21_loops_end - zorab21_loops)));
  loops.do_nothing = entry_of(zorab21_do_nothing);
  loops.add = entry_of(zorab21_add);
  loops.multiply = entry_of(zorab21_multiply);
  pc::Regs r = pc.program_regs();
  pc.call(loops.code, entry_of(zorab21_ready), r);
  return loops;
}

uint16_t do_nothing_loop(pc::Pc& pc, const LoopCode& loops, uint16_t outer_count) {
  return timed_loop(pc, loops, loops.do_nothing, outer_count);
}

uint16_t add_loop(pc::Pc& pc, const LoopCode& loops, uint16_t outer_count) {
  return timed_loop(pc, loops, loops.add, outer_count);
}

uint16_t multiply_loop(pc::Pc& pc, const LoopCode& loops, uint16_t outer_count) {
  return timed_loop(pc, loops, loops.multiply, outer_count);
}

}  // namespace zorab21
