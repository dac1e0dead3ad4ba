// The program's near heap, as a small-model C runtime keeps it: from the end of the static data
// up towards the stack, in the program's own data segment. Blocks are never given back; the
// program ends before it would need to.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace kw {

// Bytes kept free below the stack pointer for the stack's own growth.
inline constexpr uint16_t STACK_RESERVE = 2048;

// Starts an empty heap at `begin`, the first byte after the program's own statics (the runtime
// does this before the main procedure).
void heap_init(pc::Pc& pc, uint16_t begin);
// The offset in the data segment of a new block of `bytes`, or 0 when the heap would reach the
// stack's reserve.
uint16_t heap_alloc(pc::Pc& pc, uint16_t bytes);

}  // namespace kw
