// The BIOS time-of-day tick count and a wait built on it.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace zorab20 {

inline constexpr uint32_t TICKS_PER_SECOND = 18;
inline constexpr uint32_t TICKS_PER_DAY = 0x1800B0;  // 1,573,040: the count starts again from 0

// INT 1Ah function 00h: CX high word, DX low word.
uint32_t ticks_now(pc::Pc& pc);

// Returns once `seconds` (18 ticks each) have passed. A target that would lie at or after
// midnight is taken modulo a day, which the count has already passed, so such a wait ends at
// once; and a count that goes down (midnight passed between two readings) ends it too, so that
// no wait can last until the target comes round the next day.
void wait_seconds(pc::Pc& pc, uint16_t seconds);

}  // namespace zorab20
