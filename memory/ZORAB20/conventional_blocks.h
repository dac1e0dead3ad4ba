// DOS memory blocks for the conventional test area.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace zorab20 {

inline constexpr uint16_t NO_BLOCK = 0xFFFF;

// The segment of a new DOS memory block of `bytes` (INT 21h function 48h, BX = bytes / 16), or
// NO_BLOCK when DOS refuses.
uint16_t alloc_block(pc::Pc& pc, uint16_t bytes);
// Gives the block back (INT 21h function 49h): 0, or NO_BLOCK when DOS refuses.
uint16_t free_block(pc::Pc& pc, uint16_t segment);

}  // namespace zorab20
