// Clock cycles of a timed processor in a machine around it: the 8088 with its 8-bit bus, the 80286
// with its 16-bit bus, each in a machine of a clock, memory wait states, refresh and a colour
// adapter (the machines' figures are rows of the machine's description).
//
// The interpreter looks every instruction up in its machine's table (one row per opcode, one row
// per ModR/M extension of the group opcodes) and adds the cycles to its count; the prefetch queue
// and the memory refresh are modelled beside it (interpreter_timing.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

enum class CpuModel;  // interpreter.h, which includes this header

// What an instruction's time depends on besides its form.
// The kinds after `transfer` need work after the instruction has run.
enum class TimingKind : uint8_t {
  plain,
  shift_count,  // plus `per_element` per bit shifted (the count in CL or the immediate)
  multiply,     // plus up to `per_element` by the multiplier's bits
  divide,       // plus up to `per_element` by the quotient's bits
  transfer,     // always refetches (JMP, CALL, RET, INT, IRET)
  conditional,  // a jump or LOOP: `clocks` when taken, `alternate` when not
  string,       // `clocks` alone; with REP `alternate` + `per_element` times the elements
  escape,       // a coprocessor instruction: the processor's part only
  group,        // resolved by the ModR/M reg field: `alternate` is the group's number
};

// One instruction form on one machine, wait states and the 8088's extra word cycles included.
struct FormTiming {
  uint16_t clocks = 0;      // register form, or the form without a ModR/M byte
  uint16_t mem_clocks = 0;  // memory form, the effective address excluded
  uint16_t alternate = 0;   // see TimingKind
  uint8_t per_element = 0;  // see TimingKind
  uint8_t bus_clocks = 0;   // clocks of its own memory and stack transfers (register form)
  uint8_t mem_bus_clocks = 0;
  uint8_t per_element_bus_clocks = 0;
  uint8_t immediate_bytes = 0;
  bool has_modrm = false;
  bool word = false;  // its memory operand is a word
  TimingKind kind = TimingKind::plain;
};

struct MachineTiming {
  std::string_view name;
  uint32_t clock_hz;
  // The prefetch queue and the bus that fills it: an instruction byte costs
  // `half_clocks_per_byte` / 2 clocks of a free bus.
  uint8_t queue_bytes;
  uint8_t half_clocks_per_byte;
  // The execution unit starts an instruction with its first byte and takes each next byte this
  // many half clocks later at the earliest, or (0) only once it has all of them.
  uint8_t next_byte_half;
  // Memory refresh: every `refresh_period_clocks` the bus is taken away for `refresh_clocks`
  // (0: none modelled).
  uint16_t refresh_period_clocks;
  uint8_t refresh_clocks;
  // Fetch work the queue holds when a control transfer's published time is over, in half
  // clocks: bytes of the target fetched within it.
  int8_t transfer_fetched_half;
  uint8_t prefix_clocks;  // a segment override, LOCK or REP prefix
  // A word operand at an odd address takes two bus cycles on a 16-bit bus: this many more clocks
  // for each of its transfers (0 on the 8-bit bus, which makes every word in two).
  uint8_t odd_word_clocks;
  uint8_t bus_transfer_clocks;  // one word transfer's bus cycle
  // What a byte or a word transfer of a repeated string instruction to or from the colour
  // adapter's memory (B8000h to BFFFFh) takes beyond one to system memory: the adapter's wait
  // states, and on the AT its 8-bit bus.
  uint8_t video_byte_clocks;
  uint8_t video_word_clocks;
  uint8_t interrupt_clocks;  // entering a hardware interrupt
  // On the 8088, what a read waits on average, in half clocks, for the fetch cycle under way when
  // it falls while the bus refills the queue (InterpreterCore::wait_for_fetch_cycle); 0: none.
  uint8_t fetch_cycle_wait_half;
  // On the 8088, the bus clocks lost on average, in half clocks, for each transfer the execution
  // unit asks for while the bus unit fetches with room left in the queue: the prefetch it had
  // decided on is begun and given up (InterpreterCore::preempt_fetch); 0: none.
  uint8_t preempted_fetch_half;
  // On the 80286, what a control transfer that waited for its own bytes waits on average, in half
  // clocks, for the bus cycle under way before its target's fetch; 0: none.
  uint8_t transfer_cycle_wait_half;
  std::array<FormTiming, 256> opcodes;
  std::array<FormTiming, 8 * 8> groups;        // the group's number * 8 + the reg field
  std::array<uint8_t, 256> effective_address;  // cycles by ModR/M byte of a memory form
};

// What a machine adds to its processor's timing. The processor gives its bus width, its bus cycle
// and the clocks of its instructions; the machine its clock and what its memory makes the bus wait.
struct MachineFigures {
  uint32_t clock_hz;
  uint8_t wait_states;  // on every bus cycle to system memory
  // Memory refresh: every `refresh_period_clocks` the bus is taken away for `refresh_clocks`
  // (0: none modelled).
  uint16_t refresh_period_clocks;
  uint8_t refresh_clocks;
  // The colour adapter's memory (B8000h to BFFFFh), in a repeated string instruction's transfers:
  // each byte is a bus cycle to 8-bit memory with `eight_bit_wait_states`, and the adapter holds
  // it `adapter_wait_clocks` more.
  uint8_t eight_bit_wait_states;
  uint8_t adapter_wait_clocks;
};

// The timing of `processor` in a machine of `figures`, named `name` in messages. Only the 8088 and
// the 80286 have timing tables: another processor throws std::invalid_argument.
MachineTiming machine_timing(std::string_view name, CpuModel processor, const MachineFigures& figures);

// The clock cycles of one timer tick: 65536 counts of the 1.193182 MHz timer.
uint64_t cycles_per_timer_tick(const MachineTiming& timing);

}  // namespace pc
