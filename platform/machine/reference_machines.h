// The reference machines, one row each: what the `machine` setting names, the processor and memory
// they were sold with, and the figures their cycle timing is built from.
#pragma once

#include <span>
#include <string_view>

#include "platform/processor/interpreter/interpreter.h"
#include "platform/processor/timing/cycle_timing.h"

namespace pc {

struct ReferenceMachine {
  std::string_view name;   // as the `machine` setting names it
  std::string_view label;  // what it is, for the runner's record
  CpuModel processor;      // the timing table is the processor's
  uint32_t extended_kb;    // memory above 1 MB (below it every PC has 640K)
  MachineFigures figures;  // clock, wait states, refresh, the colour adapter's wait
};

std::span<const ReferenceMachine> reference_machines();
// The row the `machine` setting names exactly; null for another name.
const ReferenceMachine* find_reference_machine(std::string_view name);
// The machine's cycle timing, built once: it lives as long as the program.
const MachineTiming& reference_timing(const ReferenceMachine& machine);

}  // namespace pc
