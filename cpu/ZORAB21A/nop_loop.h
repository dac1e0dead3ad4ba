// The companion's work: the 128K NOP loop, 16-bit code run by the PC's processor.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace zorab21a {

inline constexpr uint32_t NOPS_PER_PASS = 128 * 1024;

struct NopLoop {
  pc::CodeSegment code;
  uint16_t entry = 0;
};
// Loads the code and makes it ready for the engine, before any timing.
NopLoop load_nop_loop(pc::Pc& pc);
// `count` passes over the 128K NOPs; none when `count` is 0 or less.
void run_nop_passes(pc::Pc& pc, const NopLoop& loop, int16_t count);

}  // namespace zorab21a
