#include "instruction_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine/reference_machines.h"
#include "platform/machine/virtual_pc.h"
#include "platform/memory.h"
#include "platform/processor/engines.h"
#include "platform/processor/interpreter/interpreter.h"
#include "platform/processor/native/native_engine.h"
#include "tests/support/native_engine_support.h"
#include "tests/support/recording_sink.h"

namespace {

// How much deeper than the caller's SP the mix's own stack goes before B67 sets BP: the return
// address, the four saved registers, the calls of B1 and B67, and the two words pushed between.
constexpr uint32_t CALL_DEPTH_BYTES = 18;
constexpr uint32_t SCRATCH_BYTES = 0x7D0;

// The flags the mix's last instructions define (SUB AX,AX; INC AX), and the direction flag.
constexpr uint16_t DEFINED_FLAGS =
    pc::flag::CF | pc::flag::PF | pc::flag::AF | pc::flag::ZF | pc::flag::SF | pc::flag::DF | pc::flag::OF;

struct MixCall {
  pc::Regs before;
  pc::Regs after;
  std::vector<uint8_t> memory_before;
  std::vector<uint8_t> memory_after;
  uint32_t stack_top = 0;     // linear SS:SP of the caller
  uint32_t return_area = 0;   // linear address of the engine's 16 bytes in the code segment
  uint64_t instructions = 0;  // counted by the interpreter
  uint64_t string_elements = 0;
};

std::vector<uint8_t> snapshot(const pc::Memory& memory) { return {memory.base(), memory.base() + pc::Memory::SIZE}; }

// One call of the mix on a fresh PC, with distinct values in the registers it must keep.
MixCall call_mix_once(pc::VirtualPc& vpc) {
  MixCall call;
  vpc.run(
      [&](pc::Pc& pc, const pc::Arguments&) {
        const pc::CodeSegment code = pc.load_code(zorab28::instruction_mix_code());
        pc::Regs regs = pc.program_regs();
        regs.bx = 0x0010;
        regs.si = 0x0040;
        regs.di = 0x0080;
        regs.bp = 0x1234;
        regs.flags |= pc::flag::DF;
        regs.cs = code.segment;
        call.before = regs;
        call.stack_top = pc::Memory::linear(regs.ss, regs.sp);
        call.return_area = pc::Memory::linear(code.segment, code.return_ip);
        auto* interpreter = dynamic_cast<pc::Interpreter*>(&pc.engine());
        if (interpreter) interpreter->reset_counters();
        call.memory_before = snapshot(pc.memory());
        pc.call(code, zorab28::instruction_mix_entry(), regs);
        call.memory_after = snapshot(pc.memory());
        call.after = regs;
        if (interpreter) {
          call.instructions = interpreter->instructions();
          call.string_elements = interpreter->string_elements();
        }
        return 0;
      },
      {"TEST"});
  return call;
}

bool in_engine_return_area(const MixCall& call, uint32_t a) {
  return a >= call.return_area && a < call.return_area + 16;
}

TEST(InstructionMix, RunsTheListedInstructionCountsOnTheInterpreter) {
  pc::VirtualPc vpc;
  const MixCall call = call_mix_once(vpc);
  // 3721, give or take the JA after DIV (its NOP runs or not) and the JL/JG/JE after MUL (one,
  // two or all three run), whose flags are undefined: 3720 to 3723.
  EXPECT_GE(call.instructions, 3720u);
  EXPECT_LE(call.instructions, 3723u);
  // 256 for each of the eight repeated string instructions, and one for each of the eleven
  // that run without a prefix.
  EXPECT_EQ(call.string_elements, 8 * 256u + 11u);
  RecordProperty("instructions_per_pass", static_cast<int>(call.instructions));
}

TEST(InstructionMix, KeepsTheCallersRegistersAndLeavesDirectionClear) {
  pc::VirtualPc vpc;
  const MixCall call = call_mix_once(vpc);
  EXPECT_EQ(call.after.bp, call.before.bp);
  EXPECT_EQ(call.after.si, call.before.si);
  EXPECT_EQ(call.after.di, call.before.di);
  EXPECT_EQ(call.after.ds, call.before.ds);
  EXPECT_EQ(call.after.sp, call.before.sp);
  EXPECT_EQ(call.after.ss, call.before.ss);
  EXPECT_EQ(call.after.es, call.before.ss);  // left holding the stack segment
  EXPECT_EQ(call.after.flags & pc::flag::DF, 0);
}

TEST(InstructionMix, WritesOnlyTheScratchAreaBelowTheStackPointer) {
  pc::VirtualPc vpc;
  const MixCall call = call_mix_once(vpc);
  const uint32_t lowest = call.stack_top - CALL_DEPTH_BYTES - SCRATCH_BYTES;
  uint32_t lowest_changed = pc::Memory::SIZE;
  for (uint32_t a = 0; a < pc::Memory::SIZE; ++a) {
    if (call.memory_before[a] == call.memory_after[a] || in_engine_return_area(call, a)) continue;
    lowest_changed = std::min(lowest_changed, a);
    ASSERT_GE(a, lowest) << "write below the scratch area at " << std::hex << a;
    ASSERT_LT(a, call.stack_top) << "write into the caller's frame at " << std::hex << a;
  }
  // The string group's first STOSB stores a 1 at the bottom of its scratch area.
  EXPECT_EQ(lowest_changed, lowest);
}

// On the real processor a segment register holds a selector, so a word that PUSH CS or PUSH DS
// leaves on the stack holds the selector where the interpreter stored the segment number. Every
// other byte of the scratch area and the stack must agree.
bool is_pushed_segment(const MixCall& interpreted, uint32_t a) {
  const uint16_t word = static_cast<uint16_t>(interpreted.memory_after[a] | interpreted.memory_after[a + 1] << 8);
  return a >= interpreted.stack_top - 64 && (word == interpreted.before.cs || word == interpreted.before.ds);
}

TEST(InstructionMix, NativeEngineAgreesWithTheInterpreter) {
  if (!pc::test::native_engine_runs()) return;
  pc::VirtualPc interpreted;
  pc::VirtualPc native({}, pc::Processor{pc::native_engine()});
  const MixCall expected = call_mix_once(interpreted);
  const MixCall actual = call_mix_once(native);
  ASSERT_EQ(actual.stack_top, expected.stack_top);
  EXPECT_EQ(actual.after.ax, expected.after.ax);
  EXPECT_EQ(actual.after.bx, expected.after.bx);
  EXPECT_EQ(actual.after.cx, expected.after.cx);
  EXPECT_EQ(actual.after.dx, expected.after.dx);
  EXPECT_EQ(actual.after.si, expected.after.si);
  EXPECT_EQ(actual.after.di, expected.after.di);
  EXPECT_EQ(actual.after.bp, expected.after.bp);
  EXPECT_EQ(actual.after.sp, expected.after.sp);
  EXPECT_EQ(actual.after.ds, expected.after.ds);
  EXPECT_EQ(actual.after.es, expected.after.es);
  EXPECT_EQ(actual.after.flags & DEFINED_FLAGS, expected.after.flags & DEFINED_FLAGS);
  for (uint32_t a = expected.stack_top - CALL_DEPTH_BYTES - SCRATCH_BYTES; a < expected.stack_top; a += 2) {
    if (is_pushed_segment(expected, a)) continue;
    ASSERT_EQ(actual.memory_after[a], expected.memory_after[a]) << "scratch byte " << std::hex << a;
    ASSERT_EQ(actual.memory_after[a + 1], expected.memory_after[a + 1]) << "scratch byte " << std::hex << a + 1;
  }
}

// The modelled clock after one call of the mix on a reference machine, with the interrupt source
// asked every `poll` steps (0: no source). It never interrupts: only where the run loop stops to
// ask differs.
uint64_t modelled_cycles(const pc::ReferenceMachine& machine, uint32_t poll) {
  constexpr uint16_t CODE = 0x1000;
  pc::Memory memory;
  pc::test::RecordingSink sink;
  pc::Interpreter cpu(memory, sink, machine.processor);
  cpu.set_timing(&pc::reference_timing(machine));
  if (poll != 0) cpu.set_irq_source([](uint64_t) { return -1; }, poll);
  memory.write_bytes(pc::Memory::linear(CODE, 0), zorab28::instruction_mix_code());
  pc::Regs regs;
  regs.cs = regs.ds = regs.es = CODE;
  regs.ss = 0x3000;
  regs.sp = 0xFF00;
  cpu.call(regs, zorab28::instruction_mix_entry(), 0xFFF0);
  return cpu.cycles();
}

// The timing charges a straight run of instructions as one; where an event check cuts a run
// short, what ran of it costs what it would have as part of the whole.
TEST(InstructionMix, ItsModelledTimeDoesNotDependOnHowOftenInterruptsArePolled) {
  for (const pc::ReferenceMachine& machine : pc::reference_machines()) {
    const uint64_t unpolled = modelled_cycles(machine, 0);
    EXPECT_GT(unpolled, 10000u);
    for (const uint32_t poll : {1u, 3u, 256u}) {
      EXPECT_EQ(modelled_cycles(machine, poll), unpolled) << machine.name << ", every " << poll;
    }
  }
}

}  // namespace
