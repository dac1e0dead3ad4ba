// Tests 2 to 4: the do-nothing, add and multiply loops, 16-bit code run by the PC's processor.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace zorab21 {

inline constexpr uint16_t INNER_COUNT = 4096;  // the LOOP count in CX, per outer pass
inline constexpr uint16_t DO_NOTHING_OUTER_COUNT = 480;
inline constexpr uint16_t ADD_OUTER_COUNT = 120;
inline constexpr uint16_t MULTIPLY_OUTER_COUNT = 44;

// The operands of test 4 and the frame they live in, [BP-8] to [BP-1].
inline constexpr uint16_t MULTIPLICAND = 0x1234;
inline constexpr uint16_t MULTIPLIER = 0x4321;
inline constexpr uint16_t LOOP_FRAME_BYTES = 8;

// The loops' code segment, loaded once and made ready for the engine before any timing.
struct LoopCode {
  pc::CodeSegment code;
  uint16_t do_nothing = 0;  // entry offsets
  uint16_t add = 0;
  uint16_t multiply = 0;
};
LoopCode load_loops(pc::Pc& pc);

// Each returns the elapsed time of its loop, run `outer_count` times over INNER_COUNT.
uint16_t do_nothing_loop(pc::Pc& pc, const LoopCode& loops, uint16_t outer_count);
uint16_t add_loop(pc::Pc& pc, const LoopCode& loops, uint16_t outer_count);
uint16_t multiply_loop(pc::Pc& pc, const LoopCode& loops, uint16_t outer_count);

}  // namespace zorab21
