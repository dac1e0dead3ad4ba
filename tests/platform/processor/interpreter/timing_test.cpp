// Cycle timing of the reference machines: instruction forms against the processors' published
// timing tables, the prefetch queue, the PC's refresh.
#include <gtest/gtest.h>

#include "interpreter_machine.h"
#include "tests/support/reference_machines.h"

namespace pc::test {
namespace {

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& code, int times) {
  std::vector<uint8_t> all;
  for (int i = 0; i < times; ++i) all = all + code;
  return all;
}

// The machine's table with the refresh and the 8088's wait for a fetch under way taken out, so
// that a form's own cycles show alone.
MachineTiming without_refresh(const ReferenceMachine& machine) {
  MachineTiming t = reference_timing(machine);
  t.refresh_period_clocks = 0;
  t.fetch_cycle_wait_half = 0;
  return t;
}

struct TimedMachineFixture {
  explicit TimedMachineFixture(const ReferenceMachine& machine, bool refresh = false)
      : timing(refresh ? reference_timing(machine) : without_refresh(machine)), m(machine.processor) {}

  uint64_t cycles(const std::vector<uint8_t>& code, Regs r = Machine::regs()) {
    m.cpu.set_timing(&timing);
    m.run(code, r);
    return m.cpu.cycles();
  }

  MachineTiming timing;
  Machine m;
};

// MUL BX with BX = 0: long enough (118 clocks on the 8088, 21 on the 80286) for the bus to fill
// the queue, so the instruction after it starts with its bytes fetched, as the tables assume.
const std::vector<uint8_t> FILL_QUEUE = {0xF7, 0xE3};

struct FormCase {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t ax, bx, cx;
  uint16_t pc_clocks;  // the 8088's published clocks, the effective address's included
  uint16_t at_clocks;  // the 80286's, and 1 for each memory transfer (the AT's wait state)
  uint16_t si = 0x100, di = 0x200;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// The figures as the manuals print them: the 8088's clocks (its word transfers' second bus
// cycles included) and the effective address's, and the 80286's.
const FormCase FORMS[] = {
    {"NOP", {0x90}, 0, 0, 0, 3, 3},
    {"MOV AX, BX", {0x89, 0xD8}, 0, 0, 0, 2, 2},
    {"MOV AX, [BX]: EA 5, a word read", {0x8B, 0x07}, 0, 0, 0, 17, 6},
    {"MOV AL, [BX]: a byte read", {0x8A, 0x07}, 0, 0, 0, 13, 6},
    {"ADD [BX+SI+4], AX: EA 11, read and write", {0x01, 0x40, 0x04}, 0, 0, 0, 35, 10},
    {"ADD AX, [BP+DI]: EA 7", {0x03, 0x03}, 0, 0, 0, 20, 8},
    {"ADD AX, [BP+SI]: EA 8", {0x03, 0x02}, 0, 0, 0, 21, 8},
    {"ADD AX, [BX+DI+4]: EA 12", {0x03, 0x41, 0x04}, 0, 0, 0, 25, 9},
    {"ADD AX, [SI+4]: EA 9", {0x03, 0x44, 0x04}, 0, 0, 0, 22, 8},
    {"ADD AX, [1234h]: EA 6", {0x03, 0x06, 0x34, 0x12}, 0, 0, 0, 19, 8},
    {"ES: MOV AX, [BX]: a segment override", {0x26, 0x8B, 0x07}, 0, 0, 0, 19, 6},
    {"PUSH AX, POP AX", {0x50, 0x58}, 0, 0, 0, 15 + 12, 4 + 6},
    {"INC WORD [BX]", {0xFF, 0x07}, 0, 0, 0, 28, 9},
    {"MOV WORD [BX], 1234h: a ModR/M and an immediate", {0xC7, 0x07, 0x34, 0x12}, 0, 0, 0, 19, 4},
    {"TEST BYTE [BX], 5: the group's immediate", {0xF6, 0x07, 0x05}, 0, 0, 0, 16, 7},
    {"SHL AX, CL with CL = 3", {0xD3, 0xE0}, 0, 0, 3, 20, 8},
    {"CS: SHL AX, CL with CL = 3: a prefix and a count", {0x2E, 0xD3, 0xE0}, 0, 0, 3, 22, 8},
    {"MUL BL with BL = 0Fh: four 1 bits of eight", {0xF6, 0xE3}, 0, 0x0F, 0, 73, 13},
    {"DIV BL: 00FFh by 1, a quotient of eight 1 bits", {0xF6, 0xF3}, 0x00FF, 1, 0, 90, 14},
    {"IDIV BL: -2 by 1, a quotient of one 1 bit", {0xF6, 0xFB}, 0xFFFE, 1, 0, 102, 17},
    {"JCXZ not taken (CX = 1)", {0xE3, 0x00}, 0, 0, 1, 6, 4},
    {"JC not taken (the multiplies clear CF)", {0x72, 0x00}, 0, 0, 0, 4, 3},
    {"JC +1 not taken, over a NOP", {0x72, 0x01, 0x90}, 0, 0, 0, 4 + 3, 3 + 3},
    {"ES: JC +1 not taken: a prefix", {0x26, 0x72, 0x01, 0x90}, 0, 0, 0, 2 + 4 + 3, 3 + 3},
    {"LOOP not taken (CX = 1)", {0xE2, 0x00}, 0, 0, 1, 5, 4},
    {"XCHG AX, BX", {0x93}, 0, 0, 0, 3, 3},
    {"XCHG [BX], AX", {0x87, 0x07}, 0, 0, 0, 30, 7},
    {"LEA AX, [BX+SI+4]", {0x8D, 0x40, 0x04}, 0, 0, 0, 13, 4},
    {"LES BX, [1234h]", {0xC4, 0x1E, 0x34, 0x12}, 0, 0, 0, 30, 9},
    {"PUSHF, POPF", {0x9C, 0x9D}, 0, 0, 0, 14 + 12, 4 + 6},
    {"PUSH WORD [BX], POP WORD [BX]", {0xFF, 0x37, 0x8F, 0x07}, 0, 0, 0, 29 + 30, 7 + 7},
    {"CBW", {0x98}, 0, 0, 0, 2, 2},
    {"CWD", {0x99}, 0, 0, 0, 5, 2},
    {"SAHF", {0x9E}, 0, 0, 0, 4, 2},
    {"LAHF", {0x9F}, 0, 0, 0, 4, 2},
    {"AAM", {0xD4, 0x0A}, 0, 0, 0, 83, 16},
    {"AAD", {0xD5, 0x0A}, 0, 0, 0, 60, 14},
    {"XLAT", {0xD7}, 0, 0, 0, 11, 6},
    {"NOT WORD [BX]", {0xF7, 0x17}, 0, 0, 0, 29, 9},
    {"NEG BYTE [BX]", {0xF6, 0x1F}, 0, 0, 0, 21, 9},
    {"MOV ES, AX", {0x8E, 0xC0}, 0, 0, 0, 2, 2},
    {"MOV DS, [BX]", {0x8E, 0x1F}, 0, 0, 0, 17, 6},
    {"MOV [BX], ES", {0x8C, 0x07}, 0, 0, 0, 18, 4},
    {"CMP AX, [BX]", {0x3B, 0x07}, 0, 0, 0, 18, 7},
    {"CMP [BX], AX", {0x39, 0x07}, 0, 0, 0, 18, 8},
    {"ADD [BX], AX", {0x01, 0x07}, 0, 0, 0, 29, 9},
    {"TEST [BX], AX", {0x85, 0x07}, 0, 0, 0, 18, 7},
    {"ROL WORD [BX], 1", {0xD1, 0x07}, 0, 0, 0, 28, 9},
    {"INC BYTE [BX]", {0xFE, 0x07}, 0, 0, 0, 20, 9},
    {"MOV AL, [1234h]", {0xA0, 0x34, 0x12}, 0, 0, 0, 10, 6},
    {"MOV [1234h], AL", {0xA2, 0x34, 0x12}, 0, 0, 0, 10, 4},
    {"CMP AL, 5", {0x3C, 0x05}, 0, 0, 0, 4, 3},
    {"MUL BX with BX = 0", {0xF7, 0xE3}, 0, 0, 0, 118, 21},
    {"IN AL, 40h", {0xE4, 0x40}, 0, 0, 0, 10, 6},
    {"IN AX, 40h: a word over the 8088's bus", {0xE5, 0x40}, 0, 0, 0, 14, 6},
    {"IN AX, DX", {0xED}, 0, 0, 0, 12, 6},
    {"OUT 80h, AX", {0xE7, 0x80}, 0, 0, 0, 14, 4},
    {"OUT DX, AL", {0xEE}, 0, 0, 0, 8, 4},
    {"OUT DX, AX", {0xEF}, 0, 0, 0, 12, 4},
    {"REP STOSB, 10 elements", {0xF3, 0xAA}, 0, 0, 10, 2 + 9 + 10 * 10, 4 + 10 * 4},
    {"REP MOVSW, 4 elements", {0xF3, 0xA5}, 0, 0, 4, 2 + 9 + 4 * 25, 5 + 4 * 6},
    {"REP LODSB with CX = 0", {0xF3, 0xAC}, 0, 0, 0, 2 + 9, 5},
    {"LODSW alone", {0xAD}, 0, 0, 0, 16, 6},
    // A word at an odd address takes the AT's 16-bit bus two cycles of 3 clocks; the 8088 makes
    // every word in two byte cycles anyway.
    {"MOV AX, [BX+1]: an odd word", {0x8B, 0x47, 0x01}, 0, 0, 0, 21, 9},
    {"MOV AX, [1235h]: an odd direct address", {0xA1, 0x35, 0x12}, 0, 0, 0, 14, 9},
    {"STOSW to an odd address", {0xAB}, 0, 0, 0, 15, 7, 0x100, 0x201},
    {"REP MOVSW, 4 odd words", {0xF3, 0xA5}, 0, 0, 4, 2 + 9 + 4 * 25, 5 + 4 * 12, 0x101, 0x201},
    {"REP CMPSW, 4 elements, SI odd", {0xF3, 0xA7}, 0, 0, 4, 2 + 9 + 4 * 30, 5 + 4 * 14, 0x101, 0x200},
    {"REP SCASW, 4: SI odd, not read", {0xF3, 0xAF}, 0, 0, 4, 2 + 9 + 4 * 19, 5 + 4 * 9, 0x101, 0x200},
};

class Forms : public testing::TestWithParam<FormCase> {};

// Each form costs exactly its table's clocks when its bytes are already in the queue: the
// difference it makes between two queue-filling multiplies.
TEST_P(Forms, CostTheirPublishedClocks) {
  const FormCase& c = GetParam();
  Regs r = Machine::regs();
  r.ax = c.ax;
  r.bx = c.bx;
  r.cx = c.cx;
  r.si = c.si;
  r.di = c.di;
  for (const auto& [machine, expected] : {std::pair{&PC_4_77, c.pc_clocks}, std::pair{&AT_8, c.at_clocks}}) {
    TimedMachineFixture f(*machine);
    const uint64_t with = f.cycles(FILL_QUEUE + c.code + FILL_QUEUE, r);
    const uint64_t without = f.cycles(FILL_QUEUE + FILL_QUEUE, r);
    EXPECT_EQ(with - without, expected) << machine->name;
  }
}

INSTANTIATE_TEST_SUITE_P(ReferenceMachines, Forms, testing::ValuesIn(FORMS));

// A multiply's cycles follow its multiplier's 1 bits on the 8088 and are fixed on the 80286.
TEST(Timing, MultiplyIsDataDependentOnlyOnThe8088) {
  const auto mul_bx = [](const ReferenceMachine* machine, uint16_t bx) {
    TimedMachineFixture f(*machine);
    Regs r = Machine::regs();
    r.bx = bx;
    return f.cycles(FILL_QUEUE + std::vector<uint8_t>{0xF7, 0xE3} + FILL_QUEUE, r);
  };
  // Three multiplies, each from 118 to 133.
  EXPECT_EQ(mul_bx(&PC_4_77, 0xFFFF) - mul_bx(&PC_4_77, 0), 3 * 15u);
  EXPECT_EQ(mul_bx(&AT_8, 0xFFFF), mul_bx(&AT_8, 0));
}

// The time between the multiplies grows by the jump's taken clocks less its not-taken ones and by
// the wait for the target's bytes, which the jump threw out of the queue. On the 8088 the jump's
// time includes the fetch of the multiply's first byte, and the multiply takes its second a clock
// after it: 4 clocks later it waits 3 (18 - 6 + 3). The 80286 fetches both bytes in one bus cycle
// of 3 clocks after the jump's time, which includes their decoding (8 - 4 + 3); the jump found its
// own bytes in the queue, so no prefetch cycle is under way when it redirects the bus.
TEST(Timing, ATakenJumpRefetches) {
  for (const auto& [machine, longer] : {std::pair{&PC_4_77, 15u}, std::pair{&AT_8, 7u}}) {
    TimedMachineFixture f(*machine);
    // JCXZ to the next instruction, taken with CX = 0 (the multiplies leave CX alone).
    Regs taken = Machine::regs();
    Regs not_taken_regs = Machine::regs();
    not_taken_regs.cx = 1;
    const std::vector<uint8_t> code = FILL_QUEUE + std::vector<uint8_t>{0xE3, 0x00} + FILL_QUEUE;
    const uint64_t not_taken = f.cycles(code, not_taken_regs);
    EXPECT_EQ(f.cycles(code, taken) - not_taken, longer) << machine->name;
  }
}

struct TransferCase {
  const char* name;
  std::vector<uint8_t> pushes;    // after MOV AX, the target: what it returns to (the multiply sets AX)
  std::vector<uint8_t> transfer;  // at most 4 bytes
  uint16_t pc_clocks;             // the 8088's published clocks
  uint16_t at_clocks;             // the 80286's, and the AT's wait state for each word popped
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

const TransferCase TRANSFERS[] = {
    {"RET", {0x50}, {0xC3}, 20, 12},
    {"RET 4", {0x50, 0x50, 0x50}, {0xC2, 0x04, 0x00}, 24, 12},
    {"RETF", {0x0E, 0x50}, {0xCB}, 34, 17},
    {"RETF 4", {0x50, 0x50, 0x0E, 0x50}, {0xCA, 0x04, 0x00}, 33, 17},
    {"IRET", {0x9C, 0x0E, 0x50}, {0xCF}, 44, 20},
    {"JMP SI", {0x89, 0xC6}, {0xFF, 0xE6}, 11, 7},  // after MOV SI, AX
    {"JMP near", {}, {0xE9, 0x01, 0x00}, 15, 7},
};

class Transfers : public testing::TestWithParam<TransferCase> {};

// A transfer between two queue-filling multiplies, to the second, costs its published clocks
// beyond what a short jump there costs (15 and 7), which refetches at the same target.
TEST_P(Transfers, CostTheirPublishedClocks) {
  const TransferCase& c = GetParam();
  const auto code = [&](const std::vector<uint8_t>& transfer) {
    // MOV AX, the second multiply; the pushes; MUL BX; the transfer and NOPs to 4 bytes; MUL BX;
    // MOV SP back to where the call left it.
    const uint16_t target = static_cast<uint16_t>(3 + c.pushes.size() + 2 + 4);
    std::vector<uint8_t> padded = transfer;
    padded.resize(4, 0x90);
    return std::vector<uint8_t>{0xB8, uint8_t(target), uint8_t(target >> 8)} + c.pushes + FILL_QUEUE + padded +
           FILL_QUEUE +
           std::vector<uint8_t>{0xBC, uint8_t(Machine::STACK_TOP - 2), uint8_t((Machine::STACK_TOP - 2) >> 8)};
  };
  for (const auto& [machine, expected, jump] :
       {std::tuple{&PC_4_77, c.pc_clocks, 15}, std::tuple{&AT_8, c.at_clocks, 7}}) {
    TimedMachineFixture f(*machine);
    const int64_t with = int64_t(f.cycles(code(c.transfer)));
    const int64_t short_jump = int64_t(f.cycles(code({0xEB, 0x02})));
    EXPECT_EQ(with - short_jump + jump, expected) << machine->name;
  }
}

INSTANTIATE_TEST_SUITE_P(ReferenceMachines, Transfers, testing::ValuesIn(TRANSFERS));

// A hardware interrupt's entry is timed as INT n's: an interrupt taken after a multiply costs
// what an INT 8 there does, on both machines.
TEST(Timing, AHardwareInterruptEntersAsIntDoes) {
  for (const ReferenceMachine* machine : {&PC_4_77, &AT_8}) {
    const auto run = [machine](const std::vector<uint8_t>& code, bool request) {
      TimedMachineFixture f(*machine);
      f.m.load(Machine::HANDLERS, 0, std::vector<uint8_t>{0xCF});  // IRET
      f.m.set_vector(8, Machine::HANDLERS, 0);
      bool requested = false;
      if (request) {
        f.m.cpu.set_irq_source(
            [&](uint64_t) {
              if (requested || f.m.cpu.cycles() < 20) return -1;
              requested = true;
              return 8;
            },
            1);
      }
      return f.cycles(code);
    };
    const std::vector<uint8_t> sti = {0xFB};
    const uint64_t hardware = run(sti + FILL_QUEUE + FILL_QUEUE, true);
    const uint64_t software = run(sti + FILL_QUEUE + std::vector<uint8_t>{0xCD, 0x08} + FILL_QUEUE, false);
    EXPECT_EQ(hardware, software) << machine->name;
  }
}

// The 8088's queue holds 4 bytes: after a multiply, six INC AX and the next multiply wait for the
// bytes the queue could not hold. The first four INCs run from it in 8 clocks while the bus
// fetches the fifth and sixth; those two leave it 4 clocks to fetch the multiply's opcode, whose
// second byte comes 4 later, a clock after the multiply could have taken it: 15 clocks.
TEST(Timing, TheQueuesSizeShowsAfterALongInstruction) {
  TimedMachineFixture f(PC_4_77);
  EXPECT_EQ(f.cycles(FILL_QUEUE + repeated({0x40}, 6) + FILL_QUEUE) - f.cycles(FILL_QUEUE + FILL_QUEUE), 15u);
}

// On the 8088 a read asked for while the bus refills the queue with the bytes its instruction
// took waits for the fetch cycle under way, 1.5 clocks; a read asked for once they are replaced
// (after a long effective address) and a write do not, nor anything on the 80286. Each form twice
// after a full queue, which each leaves full again.
TEST(Timing, AReadDuringTheRefillWaitsForTheFetchUnderWay) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t pc_clocks, at_clocks;  // the published clocks of the two
    uint32_t pc_wait;               // what the two reads wait on the 8088
  };
  const Case cases[] = {
      {"MOV AL, [BX]: 2 bytes refilled in 8 clocks, the read asked for at 6", {0x8A, 0x07}, 13, 6, 3},
      {"LODSB: 1 byte refilled in 4 clocks", {0xAC}, 12, 6, 3},
      {"ADD AX, [BX+DI+4]: 3 bytes in 12 clocks, the read at 14", {0x03, 0x41, 0x04}, 25, 9, 0},
      {"MOV [BX], AL: a write", {0x88, 0x07}, 14, 4, 0},
  };
  for (const Case& c : cases) {
    for (const auto& [machine, expected] :
         {std::pair{&PC_4_77, 2 * c.pc_clocks + c.pc_wait}, std::pair{&AT_8, 2 * c.at_clocks}}) {
      MachineTiming timing = reference_timing(*machine);
      timing.refresh_period_clocks = 0;
      Machine m(machine->processor);
      const auto cycles = [&](const std::vector<uint8_t>& code) {
        m.cpu.set_timing(&timing);
        m.run(code, Machine::regs());
        return m.cpu.cycles();
      };
      EXPECT_EQ(cycles(FILL_QUEUE + c.code + c.code + FILL_QUEUE) - cycles(FILL_QUEUE + FILL_QUEUE), expected)
          << c.name << " on " << timing.name;
    }
  }
}

// A jump to an odd address: the AT's bus fetches the word that holds the target's first byte, so
// its first bus cycle brings one byte of the instruction, not two, and the second comes with the
// next word: each of the two jumps and the multiply waits a whole bus cycle of 3 clocks more than
// at even targets, where one word brings both bytes. The 8088's bus fetches bytes.
TEST(Timing, AnOddJumpTargetCostsTheATABusCycle) {
  const std::vector<uint8_t> even_targets = FILL_QUEUE + std::vector<uint8_t>{0xEB, 0x00, 0xEB, 0x00} + FILL_QUEUE;
  // JMP $+3 over a NOP to offset 5, JMP $+4 over two NOPs to offset 9.
  const std::vector<uint8_t> odd_targets =
      FILL_QUEUE + std::vector<uint8_t>{0xEB, 0x01, 0x90, 0xEB, 0x02, 0x90, 0x90} + FILL_QUEUE;
  for (const auto& [machine, extra] : {std::pair{&PC_4_77, 0}, std::pair{&AT_8, 6}}) {
    TimedMachineFixture f(*machine);
    EXPECT_EQ(int64_t(f.cycles(odd_targets)) - int64_t(f.cycles(even_targets)), extra) << machine->name;
  }
}

struct QueueCase {
  const char* name;
  const ReferenceMachine* machine;
  std::vector<uint8_t> instruction;
  uint32_t half_clocks;  // each, in a long run of them
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

const QueueCase QUEUE_CASES[] = {
    // The 8088's bus fetches a byte in 4 clocks: short instructions wait for their bytes.
    {"8088 INC AX: 2 clocks, 1 byte", &PC_4_77, {0x40}, 2 * 4},
    {"8088 MOV AX, imm16: 4 clocks, 3 bytes", &PC_4_77, {0xB8, 0x34, 0x12}, 2 * 12},
    {"8088 PUSH AX, POP AX: 27 clocks, the 11 their transfers leave the bus enough", &PC_4_77, {0x50, 0x58}, 2 * 27},
    // Where the bus is the bound, each transfer the execution unit asks for costs it a clock more
    // on average: the prefetch it preempts half the time, of 2 clocks.
    {"8088 MOV AL, [SI]; INC SI: 15 clocks, 3 bytes and a read, and a prefetch preempted",
     &PC_4_77,
     {0x8A, 0x04, 0x46},
     2 * (12 + 4 + 1)},
    {"8088 MOV [BX], AL; INC BX: 16 clocks, 3 bytes and a write, and a prefetch preempted",
     &PC_4_77,
     {0x88, 0x07, 0x43},
     2 * (12 + 4 + 1)},
    {"8088 JMP SHORT to the next: 15 clocks with the target's first byte, 3 more for its second",
     &PC_4_77,
     {0xEB, 0x00},
     2 * 18},
    // Long ones leave the bus free to fill the queue: their table's clocks.
    {"8088 MUL BX: 118 clocks, 2 bytes", &PC_4_77, {0xF7, 0xE3}, 2 * 118},
    // The AT's bus fetches two bytes in 3 clocks.
    {"80286 INC AX: 2 clocks, 1 byte", &AT_8, {0x40}, 2 * 2},
    {"80286 MOV AX, imm16: 2 clocks, 3 bytes", &AT_8, {0xB8, 0x34, 0x12}, 9},
    // A jump that waited for its bytes redirects a bus still fetching: its target's fetch waits
    // for the bus cycle under way, 0 to 2 clocks, 1 on average.
    {"80286 JMP SHORT to the next: 7 clocks, the cycle under way 1, the next's word 3",
     &AT_8,
     {0xEB, 0x00},
     2 * (7 + 1 + 3)},
};

class Queue : public testing::TestWithParam<QueueCase> {};

// 64 more of the same instruction cost 64 times its steady-state time.
TEST_P(Queue, ShortInstructionsRunAtTheBusRateLongOnesAtTheTables) {
  const QueueCase& c = GetParam();
  TimedMachineFixture f(*c.machine);
  Regs r = Machine::regs();
  const uint64_t run_64 = f.cycles(repeated(c.instruction, 64) + FILL_QUEUE, r);
  const uint64_t run_128 = f.cycles(repeated(c.instruction, 128) + FILL_QUEUE, r);
  EXPECT_EQ(2 * (run_128 - run_64), 64u * c.half_clocks);
}

INSTANTIATE_TEST_SUITE_P(ReferenceMachines, Queue, testing::ValuesIn(QUEUE_CASES));

// The refresh takes its bus cycle from the fetching, the PC's 5 clocks every 72, the AT's 7 every
// 121: a bus-bound run of short instructions is that much slower, a run of multiplies (queue
// full) not at all.
TEST(Timing, RefreshTakesItsShareOfTheBusOnlyFromFetching) {
  for (const auto& [machine, share] : {std::pair{&PC_4_77, 5.0 / 72}, std::pair{&AT_8, 7.0 / 121}}) {
    TimedMachineFixture plain(*machine);
    TimedMachineFixture refreshed(*machine, true);
    // MOV AX, 1234h: 3 bytes, more than its clocks' worth of fetch on either bus.
    const std::vector<uint8_t> short_run = repeated({0xB8, 0x34, 0x12}, 2000);
    EXPECT_NEAR(1.0 - double(plain.cycles(short_run)) / double(refreshed.cycles(short_run)), share, 0.002)
        << machine->name;

    const std::vector<uint8_t> long_run = repeated(FILL_QUEUE, 100);
    EXPECT_LE(refreshed.cycles(long_run) - plain.cycles(long_run), 7u);  // the start, before the queue is full
  }
}

// A long REP costs its elements' clocks with the refresh running, and interrupts taken between its
// elements add only their own entry and return, however many refresh periods the REP spans.
TEST(Timing, ALongRepCostsItsElementsWithRefreshAndInterrupts) {
  constexpr uint16_t ELEMENTS = 20000;
  const std::vector<uint8_t> rep_stosb = FILL_QUEUE + std::vector<uint8_t>{0xF3, 0xAA} + FILL_QUEUE;
  const std::vector<uint8_t> sti = {0xFB};
  const auto run = [&](bool interrupts, int& taken) {
    TimedMachineFixture f(PC_4_77, true);
    f.m.load(Machine::HANDLERS, 0, std::vector<uint8_t>{0xCF});  // IRET
    f.m.set_vector(8, Machine::HANDLERS, 0);
    uint64_t next = 10000;
    taken = 0;
    if (interrupts) {
      f.m.cpu.set_irq_source([&](uint64_t) {
        if (f.m.cpu.cycles() < next) return -1;
        next += 10000;
        ++taken;
        return 8;
      });
    }
    Regs r = Machine::regs();
    r.cx = ELEMENTS;
    return f.cycles(sti + rep_stosb, r) - f.cycles(sti + FILL_QUEUE + FILL_QUEUE, Machine::regs());
  };
  int none = 0;
  int taken = 0;
  const uint64_t alone = run(false, none);
  // REP, its base and 10 clocks a byte, and the refresh's 5 clocks in each period of 72 that fall
  // on the byte's 4-clock write.
  EXPECT_NEAR(double(alone), 2 + 9 + (10 + 4 * 5.0 / 72) * ELEMENTS, 20);
  const uint64_t interrupted = run(true, taken);
  EXPECT_GE(taken, 15);
  // Each: the entry (71), IRET (44), the REP's base again and refetches.
  EXPECT_LT(interrupted - alone, taken * 200u);
}

// A repeated string instruction runs many elements at a time where its memory allows, and one at
// a time where a MOVS's destination runs ahead of its source by part of an element; both are
// charged alike. REP MOVSW both ways, with the same odd addresses, up and down: the clock at
// every poll of the interrupt source, the interrupts it takes there and the clock at the end are
// the same.
TEST(Timing, ARepeatedStringCostsTheSameInBulkAsElementByElement) {
  constexpr uint16_t WORDS = 3000;
  struct Run {
    std::vector<std::pair<uint64_t, uint64_t>> polls;  // steps and clocks
    uint64_t cycles = 0;
  };
  const auto run = [&](const ReferenceMachine* machine, bool down, bool overlapping) {
    TimedMachineFixture f(*machine, true);
    f.m.load(Machine::HANDLERS, 0, std::vector<uint8_t>{0xCF});  // IRET
    f.m.set_vector(8, Machine::HANDLERS, 0);
    Run result;
    f.m.cpu.set_irq_source(
        [&](uint64_t steps) {
          result.polls.emplace_back(steps, f.m.cpu.cycles());
          return result.polls.size() % 3 == 0 ? 8 : -1;
        },
        100);
    Regs r = Machine::regs();
    r.cx = WORDS;
    r.si = down ? 0xF000 : 0x0100;
    // One byte ahead of the source in the direction it runs, in its segment, or in another.
    if (overlapping) r.es = r.ds;
    r.di = static_cast<uint16_t>(overlapping ? (down ? r.si - 1 : r.si + 1) : r.si + 1);
    // STI; STD or CLD; REP MOVSW; CLD
    const std::vector<uint8_t> code = {0xFB, static_cast<uint8_t>(down ? 0xFD : 0xFC), 0xF3, 0xA5, 0xFC};
    result.cycles = f.cycles(code, r);
    return result;
  };
  for (const ReferenceMachine* machine : {&PC_4_77, &AT_8}) {
    for (const bool down : {false, true}) {
      const Run bulk = run(machine, down, false);
      const Run one_by_one = run(machine, down, true);
      EXPECT_GE(bulk.polls.size(), WORDS / 100u) << machine->name << (down ? " down" : " up");
      EXPECT_EQ(bulk.polls, one_by_one.polls) << machine->name << (down ? " down" : " up");
      EXPECT_EQ(bulk.cycles, one_by_one.cycles) << machine->name << (down ? " down" : " up");
    }
  }
}

// A repeated string instruction's transfers to or from the colour adapter's memory wait for the
// adapter: the PC's 6 clocks a byte, and on the AT a byte cycle of its 8-bit bus and the adapter's
// wait in place of a 3-clock transfer to system memory (13 a byte, 29 a word).
TEST(Timing, TheColourAdaptersMemoryHoldsStringTransfersUp) {
  constexpr uint16_t ELEMENTS = 100;
  struct Case {
    const char* name;
    uint8_t op;
    bool video_source;  // DS:SI in the adapter's memory, else ES:DI
    unsigned pc_extra, at_extra;
  };
  for (const Case& c : {Case{"REP STOSW", 0xAB, false, 12, 29}, Case{"REP STOSB", 0xAA, false, 6, 13},
                        Case{"REP MOVSW from it", 0xA5, true, 12, 29}, Case{"REP LODSB", 0xAC, true, 6, 13}}) {
    for (const auto& [machine, extra] : {std::pair{&PC_4_77, c.pc_extra}, std::pair{&AT_8, c.at_extra}}) {
      const auto run = [&, machine = machine](bool video) {
        TimedMachineFixture f(*machine);
        Regs r = Machine::regs();
        r.cx = ELEMENTS;
        if (video) (c.video_source ? r.ds : r.es) = 0xB800;
        return f.cycles(FILL_QUEUE + std::vector<uint8_t>{0xF3, c.op} + FILL_QUEUE, r);
      };
      EXPECT_EQ(run(true) - run(false), ELEMENTS * extra) << c.name << " on " << machine->name;
    }
  }
}

// HLT idles until an interrupt: the idle time is on the clock as it passes, and the refresh
// periods within it cost the code after it nothing (the bus was free for them).
TEST(Timing, AnIdleHltAddsItsIdleTimeAndNoRefreshAfterIt) {
  const auto run = [](uint64_t wake_at) {
    TimedMachineFixture f(PC_4_77, true);
    f.m.load(Machine::HANDLERS, 0, std::vector<uint8_t>{0xCF});  // IRET
    f.m.set_vector(8, Machine::HANDLERS, 0);
    bool woken = false;
    f.m.cpu.set_irq_source([&](uint64_t) {
      if (woken || f.m.cpu.cycles() < wake_at) return -1;
      woken = true;
      return 8;
    });
    return f.cycles(std::vector<uint8_t>{0xFB, 0xF4} + repeated({0x40}, 50));  // STI; HLT; INC AX...
  };
  const uint64_t idle_clocks = 200000;
  const int64_t longer = int64_t(run(100000 + idle_clocks)) - int64_t(run(100000));
  // To within one poll of the idle loop (256 steps of 4 clocks).
  EXPECT_NEAR(double(longer), double(idle_clocks), 1024 + 8);
}

// Runs `code` on the machine with its refresh, the interrupt source asked at every step when
// `every_step` (which cuts every block short), and returns the registers and the cycles.
std::pair<Regs, uint64_t> run_on(const ReferenceMachine* machine, const std::vector<uint8_t>& code, const Regs& r,
                                 bool every_step) {
  TimedMachineFixture f(*machine, true);
  if (every_step) f.m.cpu.set_irq_source([](uint64_t) { return -1; }, 1);
  f.m.cpu.set_timing(&f.timing);
  const Regs out = f.m.run(code, r);
  return {out, f.m.cpu.cycles()};
}

// Runs `code` as run_on does, at the same linear address but at the end of its code segment,
// where no block can hold it (a block's bytes do not wrap): each instruction timed on its own.
std::pair<Regs, uint64_t> run_unblocked(const ReferenceMachine* machine, const std::vector<uint8_t>& code, Regs r) {
  constexpr uint16_t AT_END = 0xFFF0;
  TimedMachineFixture f(*machine, true);
  f.m.cpu.set_timing(&f.timing);
  std::vector<uint8_t> routine = code;
  routine.push_back(0xC3);  // RET
  EXPECT_LE(routine.size(), 0x10000u - AT_END);
  f.m.load(Machine::CODE, 0, routine);
  r.cs = static_cast<uint16_t>(Machine::CODE - (AT_END >> 4));
  f.m.cpu.call(r, AT_END, 0);
  return {r, f.m.cpu.cycles()};
}

// The timing runs straight code as blocks of instructions charged as one. Code that writes over
// an instruction ahead of it, beyond the prefetch queue, runs as written, and costs what it would
// one instruction at a time: an INC AX written over a NOP runs, a RET written there returns
// before the INC AX after it.
TEST(Timing, StraightCodeThatWritesOverItselfRunsAsWritten) {
  for (const auto& [written, ax] : {std::pair<uint8_t, uint16_t>{0x40, 2}, std::pair<uint8_t, uint16_t>{0xC3, 0}}) {
    // MOV BYTE [000Ch], written; seven NOPs; at 000Ch a NOP; INC AX (and the RET after it).
    const std::vector<uint8_t> code =
        std::vector<uint8_t>{0xC6, 0x06, 0x0C, 0x00, written} + repeated({0x90}, 8) + std::vector<uint8_t>{0x40};
    Regs r = Machine::regs();
    r.ds = Machine::CODE;
    const auto [whole, whole_cycles] = run_on(&PC_4_77, code, r, false);
    const auto [cut, cut_cycles] = run_on(&PC_4_77, code, r, true);
    EXPECT_EQ(whole.ax, ax) << "written " << int{written};
    EXPECT_EQ(cut.ax, ax) << "written " << int{written};
    EXPECT_EQ(whole_cycles, cut_cycles) << "written " << int{written};
  }
}

// A loop that writes over its own first instruction runs what it wrote the next time round, and
// costs what it would one instruction at a time: a RET written over its NOP returns at once.
TEST(Timing, ALoopThatWritesOverItsStartRunsAsWritten) {
  // NOP; MOV BYTE [0000h], C3h (RET); LOOP 0000h, with CX = 3
  const std::vector<uint8_t> code = {0x90, 0xC6, 0x06, 0x00, 0x00, 0xC3, 0xE2, 0xF8};
  Regs r = Machine::regs();
  r.ds = Machine::CODE;
  r.cx = 3;
  const auto [whole, whole_cycles] = run_on(&PC_4_77, code, r, false);
  const auto [cut, cut_cycles] = run_on(&PC_4_77, code, r, true);
  EXPECT_EQ(whole.cx, 2);
  EXPECT_EQ(cut.cx, 2);
  EXPECT_EQ(whole_cycles, cut_cycles);
}

// A block holds instructions whose clocks depend on their operands where nothing before them in it
// writes what they read, and checks them before it runs: a loop over it costs what it does one
// instruction at a time (every block cut short, and where no block holds it) when what they read
// holds still, when the loop writes next to it, and when the loop changes it.
TEST(Timing, ABlocksOperandDependentInstructionsCostWhatTheyDoOneAtATime) {
  struct Case {
    const char* name;
    const ReferenceMachine* machine;
    std::vector<uint8_t> body;  // looped over with LOOP, CX = 40
  };
  const Case cases[] = {
      // MOV AX, [BP-2]; IMUL WORD [BP-4]; MOV [BP-6], DX; MOV [BP-8], AX
      {"the multiply loop on the PC",
       &PC_4_77,
       {0x8B, 0x46, 0xFE, 0xF7, 0x6E, 0xFC, 0x89, 0x56, 0xFA, 0x89, 0x46, 0xF8}},
      {"the multiply loop on the AT", &AT_8, {0x8B, 0x46, 0xFE, 0xF7, 0x6E, 0xFC, 0x89, 0x56, 0xFA, 0x89, 0x46, 0xF8}},
      // IMUL WORD [BP-4]; MOV [BP-4], AX: the multiplier is the last product
      {"a multiplier the loop writes", &PC_4_77, {0xF7, 0x6E, 0xFC, 0x89, 0x46, 0xFC}},
      // IMUL WORD [BP-4]; INC BP: the multiplier's address moves
      {"a multiplier's address the loop moves", &PC_4_77, {0xF7, 0x6E, 0xFC, 0x45}},
      // MOV AX, [BX]; INC BX: a word at an odd address every other time round
      {"a word odd every other time on the AT", &AT_8, {0x8B, 0x07, 0x43}},
      // MOV AX, [BX+SI+1]; INC SI and MOV [BP+DI+0101h], AX; INC DI: the same through an index
      // and an odd displacement of either size
      {"an odd displacement and an index on the AT", &AT_8, {0x8B, 0x40, 0x01, 0x46}},
      {"a word displacement on the AT", &AT_8, {0x89, 0x83, 0x01, 0x01, 0x47}},
      // SHL AX, CL; INC CX... with CL counting up under the LOOP's CX
      {"a shift count the loop changes", &PC_4_77, {0xD3, 0xE0, 0x41, 0x41}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> code = c.body;
    code.insert(code.end(), {0xE2, static_cast<uint8_t>(-int(c.body.size()) - 2)});  // LOOP back
    Regs r = Machine::regs();
    r.cx = 40;
    r.bx = 0x100;
    r.bp = 0x200;
    r.ax = 0x4321;
    const auto [whole, whole_cycles] = run_on(c.machine, code, r, false);
    const auto [cut, cut_cycles] = run_on(c.machine, code, r, true);
    const auto [alone, alone_cycles] = run_unblocked(c.machine, code, r);
    EXPECT_EQ(whole.ax, cut.ax) << c.name;
    EXPECT_EQ(whole.ax, alone.ax) << c.name;
    EXPECT_EQ(whole_cycles, cut_cycles) << c.name;
    EXPECT_EQ(whole_cycles, alone_cycles) << c.name;
  }
}

// A loop that ends with LOOP and leaves CX alone runs many rounds at once between refreshes:
// it costs what it does one instruction at a time for any count (0: 65,536 rounds), on both
// machines, and with the interrupt source asked at intervals that fall inside those rounds.
TEST(Timing, ACountedLoopCostsWhatItDoesOneInstructionAtATime) {
  struct Body {
    const char* name;
    std::vector<uint8_t> code;
  };
  const Body bodies[] = {
      {"NOP", {0x90}},
      {"INC AX; ADD BX, AX", {0x40, 0x01, 0xC3}},
      // MOV AX, [BP-2]; IMUL WORD [BP-4]: a multiply that holds still
      {"a multiply", {0x8B, 0x46, 0xFE, 0xF7, 0x6E, 0xFC}},
  };
  for (const ReferenceMachine* machine : {&PC_4_77, &AT_8}) {
    for (const Body& body : bodies) {
      std::vector<uint8_t> code = body.code;
      code.insert(code.end(), {0xE2, static_cast<uint8_t>(-int(body.code.size()) - 2)});  // LOOP back
      for (const uint16_t cx : {2, 3, 40, 1000, 0}) {
        Regs r = Machine::regs();
        r.cx = cx;
        r.bp = 0x200;
        const auto [alone, alone_cycles] = run_unblocked(machine, code, r);
        for (const uint32_t poll : {0u, 7u, 300u}) {
          TimedMachineFixture f(*machine, true);
          if (poll != 0) f.m.cpu.set_irq_source([](uint64_t) { return -1; }, poll);
          f.m.cpu.set_timing(&f.timing);
          const Regs out = f.m.run(code, r);
          const std::string what = std::string(machine->name) + ", " + body.name + ", CX " + std::to_string(cx) +
                                   ", poll " + std::to_string(poll);
          EXPECT_EQ(out.bx, alone.bx) << what;
          EXPECT_EQ(f.m.cpu.cycles(), alone_cycles) << what;
        }
      }
    }
  }
}

// A multiply from memory right after a segment prefix's instruction times its own multiplier
// (DS:[BX]), not the word the prefix named.
TEST(Timing, AMultiplyAfterAPrefixedInstructionTimesItsOwnOperand) {
  const auto es_nop_then_mul = [](uint16_t es_word) {
    TimedMachineFixture f(PC_4_77);
    f.m.load(Machine::DATA, 0x10, std::vector<uint8_t>{0x34, 0x12});
    f.m.load(Machine::EXTRA, 0x10, std::vector<uint8_t>{uint8_t(es_word), uint8_t(es_word >> 8)});
    Regs r = Machine::regs();
    r.es = Machine::EXTRA;
    r.bx = 0x10;
    return f.cycles(std::vector<uint8_t>{0x26, 0x90, 0xF7, 0x27} + FILL_QUEUE, r);  // ES: NOP; MUL WORD [BX]
  };
  EXPECT_EQ(es_nop_then_mul(0xFFFF), es_nop_then_mul(0));
}

// The 8086 and 8088 decode C0h and C1h as RET imm16 and RET: C1h costs what C3h does.
TEST(Timing, The8088sAliasOfRetIsTimedAsRet) {
  // MUL BX; CALL 0009h; MUL BX; JMP 000Ah; at 0009h the return; at 000Ah the routine's RET.
  const auto call_and_return = [](uint8_t ret) {
    TimedMachineFixture f(PC_4_77);
    return f.cycles(FILL_QUEUE + std::vector<uint8_t>{0xE8, 0x04, 0x00} + FILL_QUEUE +
                    std::vector<uint8_t>{0xEB, 0x01, ret});
  };
  EXPECT_EQ(call_and_return(0xC1), call_and_return(0xC3));
}

// The steps, the interrupt source's clock, are the same with the timing as without at every poll
// and at the end: one an instruction and one a string element, where straight code runs as one,
// where an instruction in it (MOV SS) stops it, and where a loop over it runs round after round,
// with the polls falling at every place in them.
TEST(Timing, CountsTheStepsTheUntimedInterpreterCounts) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
  };
  // MOV AX, SS; NOP; STOSB; NOP; MOV SS, AX; NOP; LODSB; NOP; NOP
  const std::vector<uint8_t> straight = {0x8C, 0xD0, 0x90, 0xAA, 0x90, 0x8E, 0xD0, 0x90, 0xAC, 0x90, 0x90};
  const Case cases[] = {
      {"straight code", repeated(straight, 3)},
      // MOV CX, 40; loop: LODSB; NOP; STOSB; LOOP loop
      {"a loop with string instructions", {0xB9, 40, 0x00, 0xAC, 0x90, 0xAA, 0xE2, 0xFB}},
      // MOV CX, 40; loop: NOP; LOOP loop
      {"a loop of two", {0xB9, 40, 0x00, 0x90, 0xE2, 0xFD}},
  };
  for (const Case& c : cases) {
    for (const uint32_t poll : {0u, 1u, 2u, 3u, 5u, 7u, 64u}) {
      std::vector<uint64_t> polls[2];
      uint64_t steps[2] = {};
      for (const bool timed : {false, true}) {
        Machine m(CpuModel::i8088);
        std::vector<uint64_t>& seen = polls[timed];
        if (poll != 0) m.cpu.set_irq_source([&seen](uint64_t at) { return seen.push_back(at), -1; }, poll);
        if (timed) m.cpu.set_timing(&reference_timing(PC_4_77));
        m.run(c.code);
        steps[timed] = m.cpu.steps();
      }
      EXPECT_EQ(steps[true], steps[false]) << c.name << ", poll " << poll;
      EXPECT_EQ(polls[true], polls[false]) << c.name << ", poll " << poll;
    }
  }
}

// Untimed, the interpreter counts no cycles; timing starts again from 0 when set.
TEST(Timing, OffCountsNothingAndSettingItStartsFromZero) {
  Machine m(CpuModel::i8088);
  m.run({0x90, 0x90});
  EXPECT_EQ(m.cpu.cycles(), 0u);
  m.cpu.set_timing(&reference_timing(PC_4_77));
  m.run({0x90, 0x90});
  const uint64_t first = m.cpu.cycles();
  EXPECT_GT(first, 0u);
  m.cpu.set_timing(&reference_timing(PC_4_77));
  m.run({0x90, 0x90});
  EXPECT_EQ(m.cpu.cycles(), first);
}

}  // namespace
}  // namespace pc::test
