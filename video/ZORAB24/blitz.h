// The direct test (blitz.S): screens stored straight into the text video memory.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc.h"

namespace zorab24 {

// The assembled routine, as bytes to load with `pc.load_code`, and its entry in them.
std::span<const uint8_t> blitz_code();
uint16_t blitz_entry();

// The routine loaded into the running program's memory and called once with a count of 0, so
// that the engine has set up its segments before anything is timed.
pc::CodeSegment load_blitz(pc::Pc& pc);

// `count` times two screens, '!' and then blanks, into the segment the video mode byte chooses;
// returns the elapsed hundredths of the whole routine.
uint16_t blitz_test(pc::Pc& pc, const pc::CodeSegment& blitz, uint16_t count);

}  // namespace zorab24
