// Sources of the figures:
// - The 4.77 MHz PC's technical reference: the 8088 at 14.31818 MHz / 3 on system memory with no
//   wait states, memory refresh by DMA channel 0 every 18 counts of timer 1 (72 processor clocks,
//   15.1 µs), each refresh a 4-clock DMA cycle.
// - The PC's refresh (Abrash, "Graphics Programming Black Book", 1997, ch. 4): the DMA cycle takes
//   the bus for 4 clocks and holds the processor's bus cycles up for 5 or 6 (a run of SHR AX,1
//   measures 5.33 of every 72); 5 are taken.
// - The 8 MHz AT's technical reference: the 80286 at 8 MHz with one wait state on every memory bus
//   cycle (3 clocks for a 2-byte bus cycle instead of 2), 4 wait states on 8-bit memory, refresh
//   every 15.1 µs (121 clocks); its 1 MB system board holds 384K above 1 MB.
// - The AT's refresh (Black Book, ch. 11): a little over 5% of the bus on a one-wait-state AT
//   (0.7 clocks in a bus-bound run of 12.7, listing 11.1): 7 clocks in each period of 121.
// - The colour adapter's memory (reenigne.org, "The CGA wait states", 2012, timed on an IBM PC):
//   the adapter holds a processor access for 1 character clock of 80 columns, then to the next of
//   40 columns, then to the next processor clock: 3 to 8 clocks of the PC, 5.8 on average (6 are
//   taken), about 1.2 µs, on top of the bus cycle. The AT makes a transfer to an 8-bit adapter as
//   byte cycles (Black Book, ch. 11: a word to an 8-bit adapter is split into two byte accesses)
//   and waits as long in time for the adapter: 10 of its clocks.
#include "platform/machine/reference_machines.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace pc {

namespace {

constexpr std::array<ReferenceMachine, 2> MACHINES = {{
    {.name = "pc-4.77",
     .label = "4.77 MHz PC",
     .processor = CpuModel::i8088,
     .extended_kb = 0,
     .figures = {.clock_hz = 4'772'727,  // 14.31818 MHz / 3
                 .wait_states = 0,
                 .refresh_period_clocks = 72,
                 .refresh_clocks = 5,
                 .eight_bit_wait_states = 0,
                 .adapter_wait_clocks = 6}},
    {.name = "at-8",
     .label = "8 MHz AT",
     .processor = CpuModel::i80286,
     .extended_kb = 384,
     .figures = {.clock_hz = 8'000'000,
                 .wait_states = 1,
                 .refresh_period_clocks = 121,
                 .refresh_clocks = 7,
                 .eight_bit_wait_states = 4,
                 .adapter_wait_clocks = 10}},
}};

}  // namespace

std::span<const ReferenceMachine> reference_machines() { return MACHINES; }

const ReferenceMachine* find_reference_machine(std::string_view name) {
  for (const ReferenceMachine& machine : MACHINES) {
    if (machine.name == name) return &machine;
  }
  return nullptr;
}

const MachineTiming& reference_timing(const ReferenceMachine& machine) {
  static const auto TIMINGS = [] {
    std::array<MachineTiming, MACHINES.size()> timings{};
    for (size_t i = 0; i < MACHINES.size(); ++i) {
      timings[i] = machine_timing(MACHINES[i].name, MACHINES[i].processor, MACHINES[i].figures);
    }
    return timings;
  }();
  for (size_t i = 0; i < MACHINES.size(); ++i) {
    if (&MACHINES[i] == &machine) return TIMINGS[i];
  }
  throw std::invalid_argument("not a row of the reference machines: " + std::string(machine.name));
}

}  // namespace pc
