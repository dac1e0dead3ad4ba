// The timing tables of the timed processors, one row per instruction form, and what each
// processor's bus makes of a machine's figures (the machines' own figures, with their sources,
// are in the machine's description).
//
// Sources of the figures:
// - 8086/8088: the instruction set timing table of Intel's iAPX 86/88 User's Manual and the
//   8086 family user's manual (clocks with the queue assumed full, effective-address cycles by
//   addressing mode, +2 for a segment override, and for the 8088 +4 clocks for every word
//   transfer, which its 8-bit bus makes in two bus cycles of 4 clocks). Intel's first 8086 tables
//   gave the returns 8 clocks less (RET 8, RETF 18, IRET 24); the later ones, whose 8088 figures
//   (RET 20, RETF 34, IRET 44) are those Abrash gives the PC, which he timed with its 8253
//   ("Zen of Assembly Language", 1990, ch. 14: a near return 20 cycles, a far one 12 more), are
//   used. IN and OUT
//   move their byte or word over the bus like a memory transfer.
// - The 8088's bus after a control transfer (Abrash, "Zen of Assembly Language", ch. 12, from a
//   run of 1000 short jumps that take 18 cycles each where 19 would be the least if the jump's
//   15 did not include it): the published time of a jump, call, return or interrupt includes
//   the 4-clock fetch of the first byte at its target, which the execution unit takes at once;
//   the queue is empty but for it. The execution unit takes each further byte of an
//   instruction a clock after the one before at the earliest (ch. 12, on the mod-reg-rm byte),
//   so an instruction starts before all its bytes are in the queue.
// - 80286: the instruction set timing of Intel's 80286 Programmer's Reference Manual (real
//   address mode, zero wait states; a base plus index plus displacement address costs 1 more).
// - The 80286's bus (the 80286 hardware reference manual): a bus cycle of 2 clocks with no wait
//   states moves a word; a word at an odd address takes two bus cycles, one for each byte, and code is fetched as words
//   at even addresses, so the first fetch at an odd jump target brings one byte and an instruction whose last byte
//   is at an even address has it with the next word. The published clocks assume aligned
//   words and leave instruction alignment out; the interpreter adds both on a 16-bit bus (`odd_word_clocks`).
// - The colour adapter's memory: a repeated string instruction's transfers there take the
//   adapter's wait (the machine's figures say how long); other instructions' operands there are
//   timed as system memory.
// - The 8088's bus unit runs a fetch cycle it has begun to its end before an operand cycle of the
//   execution unit (Intel's 8086 family user's manual, ch. 2): a read that falls while the bus
//   refills the queue waits 0 to 3 clocks of a 4-clock cycle, 1.5 taken
//   (InterpreterCore::wait_for_fetch_cycle). A transfer the execution unit asks for after the bus
//   unit has decided on its next prefetch (at the end of T2 of the fetch under way) preempts it
//   once begun, 2 clocks of bus lost, 1 taken ("The Complete Bus Logic of the Intel 8088",
//   martypc.blogspot.com, 2024; InterpreterCore::preempt_fetch).
// - The 80286 after a control transfer (Intel's 80286 data sheet, the instruction set summary's
//   clock count assumptions): a transfer's clocks "include all time required to fetch, decode, and
//   prepare the next instruction for execution", its "+m" being one clock for each byte of code of
//   the next instruction, what a bus cycle of 2 clocks with no wait states fetches. The table holds
//   the clocks without m; the model fetches the target's bytes after them at the machine's bus
//   rate, in whole words (InterpreterCore::word_end_wait), and charges no decoding beyond. The
//   counts assume the transfer was prefetched before it runs; one that waited for its own bytes
//   runs with the bus still fetching after them, and a bus cycle once begun runs to its end, so
//   its target's fetch waits for the prefetch cycle under way: 0 to 2 clocks of the AT's 3-clock
//   cycle, 1 taken (InterpreterCore::charge_transfer). The 8088's jumps are not charged so: the
//   run of short jumps above leaves no room for such a wait beyond their published times.
//
// The multiply and divide ranges of the 8088 are spread over the operand's bits: a multiply adds
// a share of its range for every 1 bit of the multiplier, a divide for every 1 bit of the
// quotient, as their microcoded shift-and-add loops do.
#include "platform/processor/timing/cycle_timing.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/processor/interpreter/interpreter_models.h"

namespace pc {

namespace {

// The figures of one form on one processor.
struct Column {
  uint16_t clocks = 0;      // register form (or no ModR/M)
  uint16_t mem_clocks = 0;  // memory form, EA excluded on the 8086
  uint16_t alternate = 0;   // not taken; REP's base
  uint8_t per_element = 0;  // per REP element, per bit shifted, the multiply/divide range
};

constexpr int8_t BY_OPCODE = -1;  // the width is opcode bit 0 (0 byte, 1 word)
constexpr uint8_t IMM_BY_WIDTH = 0xFF;

struct Row {
  uint8_t first;
  uint8_t last;
  Column i8086;
  Column i80286;
  uint8_t transfers = 0;          // memory or stack transfers of the register form
  uint8_t mem_transfers = 0;      // of the memory form
  uint8_t element_transfers = 0;  // of one string element
  int8_t width = BY_OPCODE;       // 0 byte, 1 word
  uint8_t immediate = 0;
  bool modrm = false;
  TimingKind kind = TimingKind::plain;
};

using K = TimingKind;

// The one-byte opcode map. Later rows of the same opcode replace earlier ones.
// clang-format off
const Row OPCODES[] = {
  // 00h-3Fh follow one pattern per operation (fill_low_opcodes).
  {0x40, 0x47, {2}, {2}, 0, 0, 0, 1},                  // INC reg16
  {0x48, 0x4F, {2}, {2}, 0, 0, 0, 1},                  // DEC reg16
  {0x50, 0x57, {11}, {3}, 1, 0, 0, 1},                 // PUSH reg16
  {0x58, 0x5F, {8}, {5}, 1, 0, 0, 1},                  // POP reg16
  {0x60, 0x6F, {16, 0, 4}, {7, 0, 3}, 0, 0, 0, 0, 1, false, K::conditional},  // the 8086's Jcc aliases
  {0x70, 0x7F, {16, 0, 4}, {7, 0, 3}, 0, 0, 0, 0, 1, false, K::conditional},  // Jcc short
  {0x80, 0x80, {}, {}, 0, 0, 0, 0, 1, true, K::group},
  {0x81, 0x81, {}, {}, 0, 0, 0, 1, 2, true, K::group},
  {0x82, 0x82, {}, {}, 0, 0, 0, 0, 1, true, K::group},
  {0x83, 0x83, {}, {}, 0, 0, 0, 1, 1, true, K::group},
  {0x84, 0x85, {3, 9}, {2, 6}, 0, 1, 0, BY_OPCODE, 0, true},   // TEST r/m, reg
  {0x86, 0x87, {4, 17}, {3, 5}, 0, 2, 0, BY_OPCODE, 0, true},  // XCHG r/m, reg
  {0x88, 0x89, {2, 9}, {2, 3}, 0, 1, 0, BY_OPCODE, 0, true},   // MOV r/m, reg
  {0x8A, 0x8B, {2, 8}, {2, 5}, 0, 1, 0, BY_OPCODE, 0, true},   // MOV reg, r/m
  {0x8C, 0x8C, {2, 9}, {2, 3}, 0, 1, 0, 1, 0, true},           // MOV r/m, sreg
  {0x8D, 0x8D, {2, 2}, {3, 3}, 0, 0, 0, 1, 0, true},           // LEA
  {0x8E, 0x8E, {2, 8}, {2, 5}, 0, 1, 0, 1, 0, true},           // MOV sreg, r/m
  {0x8F, 0x8F, {8, 17}, {5, 5}, 1, 2, 0, 1, 0, true},          // POP r/m
  {0x90, 0x90, {3}, {3}},                                      // NOP
  {0x91, 0x97, {3}, {3}},                                      // XCHG AX, reg16
  {0x98, 0x98, {2}, {2}},                                      // CBW
  {0x99, 0x99, {5}, {2}},                                      // CWD
  {0x9A, 0x9A, {28}, {13}, 2, 0, 0, 1, 4, false, K::transfer}, // CALL far
  {0x9B, 0x9B, {3}, {3}},                                      // WAIT
  {0x9C, 0x9C, {10}, {3}, 1, 0, 0, 1},                         // PUSHF
  {0x9D, 0x9D, {8}, {5}, 1, 0, 0, 1},                          // POPF
  {0x9E, 0x9F, {4}, {2}},                                      // SAHF, LAHF
  {0xA0, 0xA1, {10}, {5}, 1, 0, 0, BY_OPCODE, 2},              // MOV acc, [addr]
  {0xA2, 0xA3, {10}, {3}, 1, 0, 0, BY_OPCODE, 2},              // MOV [addr], acc
  // Strings: alone / REP's base / per repeated element.
  {0xA4, 0xA5, {18, 0, 9, 17}, {5, 0, 5, 4}, 2, 0, 2, BY_OPCODE, 0, false, K::string},  // MOVS
  {0xA6, 0xA7, {22, 0, 9, 22}, {8, 0, 5, 9}, 2, 0, 2, BY_OPCODE, 0, false, K::string},  // CMPS
  {0xA8, 0xA9, {4}, {3}, 0, 0, 0, BY_OPCODE, IMM_BY_WIDTH},                              // TEST acc, imm
  {0xAA, 0xAB, {11, 0, 9, 10}, {3, 0, 4, 3}, 1, 0, 1, BY_OPCODE, 0, false, K::string},  // STOS
  {0xAC, 0xAD, {12, 0, 9, 13}, {5, 0, 5, 4}, 1, 0, 1, BY_OPCODE, 0, false, K::string},  // LODS
  {0xAE, 0xAF, {15, 0, 9, 15}, {7, 0, 5, 8}, 1, 0, 1, BY_OPCODE, 0, false, K::string},  // SCAS
  {0xB0, 0xB7, {4}, {2}, 0, 0, 0, 0, 1},                       // MOV reg8, imm
  {0xB8, 0xBF, {4}, {2}, 0, 0, 0, 1, 2},                       // MOV reg16, imm
  {0xC0, 0xC0, {20}, {}, 1, 0, 0, 1, 2, false, K::transfer},   // the 8086's alias of RET imm
  {0xC1, 0xC1, {16}, {}, 1, 0, 0, 1, 0, false, K::transfer},   // and of RET
  {0xC2, 0xC2, {20}, {11}, 1, 0, 0, 1, 2, false, K::transfer}, // RET imm
  {0xC3, 0xC3, {16}, {11}, 1, 0, 0, 1, 0, false, K::transfer}, // RET
  {0xC4, 0xC5, {16, 16}, {7, 7}, 0, 2, 0, 1, 0, true},         // LES, LDS
  {0xC6, 0xC7, {4, 10}, {2, 3}, 0, 1, 0, BY_OPCODE, IMM_BY_WIDTH, true},  // MOV r/m, imm
  {0xC8, 0xC8, {25}, {}, 2, 0, 0, 1, 2, false, K::transfer},   // the 8086's alias of RETF imm
  {0xC9, 0xC9, {26}, {}, 2, 0, 0, 1, 0, false, K::transfer},   // and of RETF
  {0xCA, 0xCA, {25}, {15}, 2, 0, 0, 1, 2, false, K::transfer}, // RETF imm
  {0xCB, 0xCB, {26}, {15}, 2, 0, 0, 1, 0, false, K::transfer}, // RETF
  {0xCC, 0xCC, {52}, {23}, 5, 0, 0, 1, 0, false, K::transfer}, // INT 3: three pushes, the vector
  {0xCD, 0xCD, {51}, {23}, 5, 0, 0, 1, 1, false, K::transfer}, // INT n
  {0xCE, 0xCE, {53, 0, 4}, {24, 0, 3}, 5, 0, 0, 1, 0, false, K::conditional},  // INTO
  {0xCF, 0xCF, {32}, {17}, 3, 0, 0, 1, 0, false, K::transfer}, // IRET
  {0xD0, 0xD1, {2, 15}, {2, 7}, 0, 2, 0, BY_OPCODE, 0, true},  // shift or rotate by 1
  {0xD2, 0xD3, {8, 20, 0, 4}, {5, 8, 0, 1}, 0, 2, 0, BY_OPCODE, 0, true, K::shift_count},  // by CL
  {0xD4, 0xD4, {83}, {16}, 0, 0, 0, 0, 1},                     // AAM
  {0xD5, 0xD5, {60}, {14}, 0, 0, 0, 0, 1},                     // AAD
  {0xD6, 0xD6, {4}, {3}},                                      // SALC
  {0xD7, 0xD7, {11}, {5}, 1, 0, 0, 0},                         // XLAT
  {0xD8, 0xDF, {2, 8}, {2, 2}, 0, 0, 0, 1, 0, true, K::escape},
  {0xE0, 0xE0, {19, 0, 5}, {8, 0, 4}, 0, 0, 0, 0, 1, false, K::conditional},  // LOOPNE
  {0xE1, 0xE1, {18, 0, 6}, {8, 0, 4}, 0, 0, 0, 0, 1, false, K::conditional},  // LOOPE
  {0xE2, 0xE2, {17, 0, 5}, {8, 0, 4}, 0, 0, 0, 0, 1, false, K::conditional},  // LOOP
  {0xE3, 0xE3, {18, 0, 6}, {8, 0, 4}, 0, 0, 0, 0, 1, false, K::conditional},  // JCXZ
  {0xE4, 0xE5, {10}, {5}, 1, 0, 0, BY_OPCODE, 1},              // IN acc, port
  {0xE6, 0xE7, {10}, {3}, 1, 0, 0, BY_OPCODE, 1},              // OUT port, acc
  {0xE8, 0xE8, {19}, {7}, 1, 0, 0, 1, 2, false, K::transfer},  // CALL near
  {0xE9, 0xE9, {15}, {7}, 0, 0, 0, 1, 2, false, K::transfer},  // JMP near
  {0xEA, 0xEA, {15}, {11}, 0, 0, 0, 1, 4, false, K::transfer}, // JMP far
  {0xEB, 0xEB, {15}, {7}, 0, 0, 0, 0, 1, false, K::transfer},  // JMP short
  {0xEC, 0xED, {8}, {5}, 1},                                   // IN acc, DX
  {0xEE, 0xEF, {8}, {3}, 1},                                   // OUT DX, acc
  {0xF4, 0xF4, {2}, {2}},                                      // HLT
  {0xF5, 0xF5, {2}, {2}},                                      // CMC
  {0xF6, 0xF6, {}, {}, 0, 0, 0, 0, 0, true, K::group},
  {0xF7, 0xF7, {}, {}, 0, 0, 0, 1, 0, true, K::group},
  {0xF8, 0xFD, {2}, {2}},                                      // CLC STC CLI STI CLD STD
  {0xFE, 0xFE, {}, {}, 0, 0, 0, 0, 0, true, K::group},
  {0xFF, 0xFF, {}, {}, 0, 0, 0, 1, 0, true, K::group},
};

// The 80186 and 80286 additions that take the place of the 8086's aliases.
const Row I80286_OPCODES[] = {
  {0x60, 0x60, {}, {17}, 8, 0, 0, 1},                          // PUSHA
  {0x61, 0x61, {}, {19}, 8, 0, 0, 1},                          // POPA
  {0x62, 0x62, {}, {13, 13}, 0, 2, 0, 1, 0, true},             // BOUND
  {0x63, 0x67, {}, {3}},
  {0x68, 0x68, {}, {3}, 1, 0, 0, 1, 2},                        // PUSH imm16
  {0x69, 0x69, {}, {21, 24}, 0, 1, 0, 1, 2, true},             // IMUL reg, r/m, imm16
  {0x6A, 0x6A, {}, {3}, 1, 0, 0, 1, 1},                        // PUSH imm8
  {0x6B, 0x6B, {}, {21, 24}, 0, 1, 0, 1, 1, true},             // IMUL reg, r/m, imm8
  {0x6C, 0x6F, {}, {5, 0, 5, 4}, 1, 0, 1, BY_OPCODE, 0, false, K::string},  // INS, OUTS
  {0xC0, 0xC1, {}, {5, 8, 0, 1}, 0, 2, 0, BY_OPCODE, 1, true, K::shift_count},  // shift by imm8
  {0xC8, 0xC8, {}, {11}, 1, 0, 0, 1, 3},                       // ENTER
  {0xC9, 0xC9, {}, {5}, 1, 0, 0, 1},                           // LEAVE
};

// The groups by number: 0 80h/82h, 1 81h, 2 83h, 3 F6h, 4 F7h, 5 FEh, 6 FFh; one row per reg field.
struct GroupRows {
  uint8_t opcode;
  Row rows[8];
};

constexpr Row ALU_IMM = {0, 0, {4, 17}, {3, 7}, 0, 2};
constexpr Row CMP_IMM = {0, 0, {4, 10}, {3, 6}, 0, 1};
constexpr Row NONE = {0, 0, {2}, {2}};

const GroupRows GROUPS[] = {
  {0x80, {ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, CMP_IMM}},
  {0x81, {ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, CMP_IMM}},
  {0x83, {ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, ALU_IMM, CMP_IMM}},
  {0xF6, {
    {0, 0, {5, 11}, {3, 6}, 0, 1, 0, 0, 1},                               // TEST r/m8, imm
    {0, 0, {5, 11}, {3, 6}, 0, 1, 0, 0, 1},
    {0, 0, {3, 16}, {2, 7}, 0, 2},                                        // NOT
    {0, 0, {3, 16}, {2, 7}, 0, 2},                                        // NEG
    {0, 0, {70, 76, 0, 7}, {13, 16}, 0, 1, 0, 0, 0, false, K::multiply},  // MUL
    {0, 0, {80, 86, 0, 18}, {13, 16}, 0, 1, 0, 0, 0, false, K::multiply}, // IMUL
    {0, 0, {80, 86, 0, 10}, {14, 17}, 0, 1, 0, 0, 0, false, K::divide},   // DIV
    {0, 0, {101, 107, 0, 11}, {17, 20}, 0, 1, 0, 0, 0, false, K::divide}, // IDIV
  }},
  {0xF7, {
    {0, 0, {5, 11}, {3, 6}, 0, 1, 0, 1, 2},
    {0, 0, {5, 11}, {3, 6}, 0, 1, 0, 1, 2},
    {0, 0, {3, 16}, {2, 7}, 0, 2, 0, 1},
    {0, 0, {3, 16}, {2, 7}, 0, 2, 0, 1},
    {0, 0, {118, 124, 0, 15}, {21, 24}, 0, 1, 0, 1, 0, false, K::multiply},
    {0, 0, {128, 134, 0, 26}, {21, 24}, 0, 1, 0, 1, 0, false, K::multiply},
    {0, 0, {144, 150, 0, 18}, {22, 25}, 0, 1, 0, 1, 0, false, K::divide},
    {0, 0, {165, 171, 0, 19}, {25, 28}, 0, 1, 0, 1, 0, false, K::divide},
  }},
  {0xFE, {
    {0, 0, {3, 15}, {2, 7}, 0, 2, 0, 0},                                  // INC r/m8
    {0, 0, {3, 15}, {2, 7}, 0, 2, 0, 0},                                  // DEC r/m8
    NONE, NONE, NONE, NONE, NONE, NONE,
  }},
  {0xFF, {
    {0, 0, {3, 15}, {2, 7}, 0, 2, 0, 1},                                  // INC r/m16
    {0, 0, {3, 15}, {2, 7}, 0, 2, 0, 1},                                  // DEC r/m16
    {0, 0, {16, 21}, {7, 11}, 1, 2, 0, 1, 0, false, K::transfer},         // CALL near r/m
    {0, 0, {37, 37}, {16, 16}, 4, 4, 0, 1, 0, false, K::transfer},        // CALL far [m]
    {0, 0, {11, 18}, {7, 11}, 0, 1, 0, 1, 0, false, K::transfer},         // JMP near r/m
    {0, 0, {24, 24}, {15, 15}, 2, 2, 0, 1, 0, false, K::transfer},        // JMP far [m]
    {0, 0, {11, 16}, {3, 5}, 1, 2, 0, 1},                                 // PUSH r/m
    NONE,
  }},
};
// clang-format on

struct Bus {
  bool i80286;
  uint8_t word_transfer_extra;  // added to the table per word transfer (the 8088's second byte)
  uint8_t transfer_extra;       // added per transfer (wait states)
  uint8_t byte_bus_clocks;      // bus clocks of a byte transfer
  uint8_t word_bus_clocks;      // of a word transfer
};

FormTiming resolve(const Row& row, uint8_t opcode, const Bus& bus) {
  const bool word = row.width == BY_OPCODE ? (opcode & 1) != 0 : row.width != 0;
  const Column& c = bus.i80286 ? row.i80286 : row.i8086;
  const unsigned extra = bus.transfer_extra + (word ? bus.word_transfer_extra : 0);
  const unsigned bus_clocks = word ? bus.word_bus_clocks : bus.byte_bus_clocks;
  FormTiming f;
  f.kind = row.kind;
  f.has_modrm = row.modrm;
  f.word = word;
  f.immediate_bytes = row.immediate == IMM_BY_WIDTH ? (word ? 2 : 1) : row.immediate;
  f.clocks = static_cast<uint16_t>(c.clocks + row.transfers * extra);
  f.mem_clocks = static_cast<uint16_t>(c.mem_clocks + row.mem_transfers * extra);
  f.alternate = c.alternate;
  f.bus_clocks = static_cast<uint8_t>(row.transfers * bus_clocks);
  f.mem_bus_clocks = static_cast<uint8_t>(row.mem_transfers * bus_clocks);
  f.per_element = c.per_element;
  if (row.kind == K::string) {
    f.per_element = static_cast<uint8_t>(c.per_element + row.element_transfers * extra);
    f.per_element_bus_clocks = static_cast<uint8_t>(row.element_transfers * bus_clocks);
  }
  return f;
}

// 00h-3Fh: eight operations (ADD OR ADC SBB AND SUB XOR CMP) of six forms each (r/m,reg and
// reg,r/m in bytes and words, acc,imm), and between them the segment pushes and pops, the
// segment prefixes and the decimal adjusts.
void fill_low_opcodes(MachineTiming& t, const Bus& bus) {
  for (unsigned op = 0; op < 0x40; ++op) {
    const unsigned form = op & 7;
    const bool cmp = (op & 0x38) == 0x38;
    Row row{};
    switch (form) {
      case 0:
      case 1:
        row = cmp ? Row{0, 0, {3, 9}, {2, 7}, 0, 1, 0, BY_OPCODE, 0, true}
                  : Row{0, 0, {3, 16}, {2, 7}, 0, 2, 0, BY_OPCODE, 0, true};
        break;
      case 2:
      case 3:
        row = cmp ? Row{0, 0, {3, 9}, {2, 6}, 0, 1, 0, BY_OPCODE, 0, true}
                  : Row{0, 0, {3, 9}, {2, 7}, 0, 1, 0, BY_OPCODE, 0, true};
        break;
      case 4:
      case 5: row = Row{0, 0, {4}, {3}, 0, 0, 0, BY_OPCODE, IMM_BY_WIDTH}; break;
      case 6:
        row = (op & 0x20) != 0 ? Row{0, 0, {2}, {0}} : Row{0, 0, {10}, {3}, 1, 0, 0, 1};
        break;  // prefix or PUSH sreg
      case 7:
        row = (op & 0x20) != 0 ? Row{0, 0, {4}, {3}} : Row{0, 0, {8}, {5}, 1, 0, 0, 1};
        break;  // DAA.. or POP sreg
    }
    t.opcodes[op] = resolve(row, static_cast<uint8_t>(op), bus);
  }
  // 0Fh: POP CS on the 8088; the 80286's two-byte opcodes are timed as a plain instruction.
  t.opcodes[0x0F] = resolve(Row{0, 0, {8}, {3}, 1, 0, 0, 1}, 0x0F, bus);
}

MachineTiming build(const MachineTiming& base, const Bus& bus) {
  MachineTiming t = base;
  fill_low_opcodes(t, bus);
  for (const Row& row : OPCODES) {
    for (unsigned op = row.first; op <= row.last; ++op) t.opcodes[op] = resolve(row, static_cast<uint8_t>(op), bus);
  }
  if (bus.i80286) {
    for (const Row& row : I80286_OPCODES) {
      for (unsigned op = row.first; op <= row.last; ++op) t.opcodes[op] = resolve(row, static_cast<uint8_t>(op), bus);
    }
  }
  for (unsigned g = 0; g < std::size(GROUPS); ++g) {
    for (unsigned reg = 0; reg < 8; ++reg) {
      t.groups[g * 8 + reg] = resolve(GROUPS[g].rows[reg], GROUPS[g].opcode, bus);
    }
  }
  // Each group opcode names its group's rows.
  const std::pair<uint8_t, uint8_t> group_of[] = {{0x80, 0}, {0x81, 1}, {0x82, 0}, {0x83, 2},
                                                  {0xF6, 3}, {0xF7, 4}, {0xFE, 5}, {0xFF, 6}};
  for (const auto& [op, g] : group_of) t.opcodes[op].alternate = g;
  for (unsigned modrm = 0; modrm < 256; ++modrm) {
    const unsigned mod = modrm >> 6;
    const unsigned rm = modrm & 7;
    if (mod == 3) continue;
    if (bus.i80286) {
      t.effective_address[modrm] = (mod != 0 && rm < 4) ? 1 : 0;  // base + index + displacement
      continue;
    }
    // 8086: base or index 5, displacement 6, base + index 7 (BP+DI, BX+SI) or 8 (BP+SI, BX+DI),
    // each with a displacement 4 more (base or index + displacement 9).
    static constexpr uint8_t NO_DISPLACEMENT[8] = {7, 8, 8, 7, 5, 5, 6, 5};
    static constexpr uint8_t WITH_DISPLACEMENT[8] = {11, 12, 12, 11, 9, 9, 9, 9};
    t.effective_address[modrm] = mod == 0 ? NO_DISPLACEMENT[rm] : WITH_DISPLACEMENT[rm];
  }
  return t;
}

// A hardware interrupt pushes the flags, CS and IP and reads its vector as INT n does; the tables
// give its clocks only for INT n, so its entry is timed as that.
MachineTiming with_interrupt_entry(MachineTiming t) {
  t.interrupt_clocks = static_cast<uint8_t>(t.opcodes[0xCD].clocks);
  return t;
}

// What sets a timed processor apart, one row per processor with a column in the tables.
struct ProcessorTiming {
  CpuModel model;
  bool i80286;               // the 80286's column of the tables, else the 8086's
  uint8_t bus_bytes;         // its data bus: 1 on the 8088, which makes each word in two bus cycles
  uint8_t bus_cycle_clocks;  // one bus cycle with no wait states
  // The execution unit starts an instruction with its first byte and takes each next byte this
  // many half clocks later at the earliest, or (0) only once it has all of them.
  uint8_t next_byte_half;
  // Fetch work the queue holds when a control transfer's published time is over, in half
  // clocks: bytes of the target fetched within it.
  int8_t transfer_fetched_half;
  uint8_t prefix_clocks;  // a segment override, LOCK or REP prefix
  // A read of the execution unit's waits for the fetch cycle under way while the bus refills the
  // queue (the 8088's bus unit); the 80286's is not modelled so.
  bool read_waits_for_fetch;
  // What the 8088's bus loses to a prefetch that an execution unit's request preempts once begun
  // (InterpreterCore::preempt_fetch); the 80286's is not modelled so.
  uint8_t preempted_fetch_clocks;
  // A control transfer that waited for its own bytes waits for the bus cycle under way before its
  // target's fetch (the 80286's, beyond its published time); the 8088's published times hold it.
  bool transfer_waits_for_cycle;
};

constexpr ProcessorTiming PROCESSORS[] = {
    // The target's first byte, fetched within the published time.
    {CpuModel::i8088, false, 1, 4, 2, 8, 2, true, 2, false},
    // The target's bytes are fetched after the transfer's published time, which includes their
    // decoding: the manual's "+m" is their fetch.
    {CpuModel::i80286, true, 2, 2, 0, 0, 0, false, 0, true},
};

const ProcessorTiming& processor_timing(CpuModel model) {
  for (const ProcessorTiming& p : PROCESSORS) {
    if (p.model == model) return p;
  }
  throw std::invalid_argument("no timing table for the processor " + std::string(model_traits(model).name));
}

}  // namespace

MachineTiming machine_timing(std::string_view name, CpuModel processor, const MachineFigures& figures) {
  const ProcessorTiming& p = processor_timing(processor);
  // A bus cycle to system memory, wait states included, moves `bus_bytes`; a word moved over an
  // 8-bit bus takes two.
  const unsigned cycle = p.bus_cycle_clocks + figures.wait_states;
  const unsigned word_cycles = p.bus_bytes == 1 ? 2 : 1;
  MachineTiming t{};
  t.name = name;
  t.clock_hz = figures.clock_hz;
  t.queue_bytes = model_traits(processor).queue_bytes;
  t.half_clocks_per_byte = static_cast<uint8_t>(2 * cycle / p.bus_bytes);
  t.next_byte_half = p.next_byte_half;
  t.refresh_period_clocks = figures.refresh_period_clocks;
  t.refresh_clocks = figures.refresh_clocks;
  t.transfer_fetched_half = p.transfer_fetched_half;
  t.prefix_clocks = p.prefix_clocks;
  // The mean of the 0 to cycle - 1 clocks a read waits for a fetch cycle under way, in half clocks.
  t.fetch_cycle_wait_half = static_cast<uint8_t>(p.read_waits_for_fetch ? cycle - 1 : 0);
  // Half the requests come after the bus unit has decided on its next prefetch, and each of those
  // loses the clocks of the prefetch begun and given up: their mean, in half clocks, is as many.
  t.preempted_fetch_half = p.preempted_fetch_clocks;
  // The mean of the 0 to cycle - 1 clocks left of the bus cycle under way, in half clocks.
  t.transfer_cycle_wait_half = static_cast<uint8_t>(p.transfer_waits_for_cycle ? cycle - 1 : 0);
  // A word at an odd address on a 16-bit bus takes a second bus cycle.
  t.odd_word_clocks = static_cast<uint8_t>(p.bus_bytes == 2 ? cycle : 0);
  t.bus_transfer_clocks = static_cast<uint8_t>(word_cycles * cycle);
  // Each byte to the adapter is a cycle to 8-bit memory and the adapter's wait, in place of the
  // transfer to system memory.
  const unsigned adapter_byte = p.bus_cycle_clocks + figures.eight_bit_wait_states + figures.adapter_wait_clocks;
  t.video_byte_clocks = static_cast<uint8_t>(adapter_byte - cycle);
  t.video_word_clocks = static_cast<uint8_t>(2 * adapter_byte - word_cycles * cycle);
  // The 8086's figures assume a 16-bit bus with no wait states, the 80286's no wait states: each
  // transfer adds the machine's, and on the 8088 a word's second bus cycle.
  const Bus bus{p.i80286, static_cast<uint8_t>(word_cycles == 2 ? cycle : 0), figures.wait_states,
                static_cast<uint8_t>(cycle), static_cast<uint8_t>(word_cycles * cycle)};
  return with_interrupt_entry(build(t, bus));
}

uint64_t cycles_per_timer_tick(const MachineTiming& timing) {
  constexpr uint64_t TIMER_HZ = 1'193'182;  // 14.31818 MHz / 12
  return (uint64_t{timing.clock_hz} * 65536 + TIMER_HZ / 2) / TIMER_HZ;
}

}  // namespace pc
