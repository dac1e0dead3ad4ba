// The program's calls of the AT BIOS for extended memory (INT 15h).
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace zorab20 {

// Extended memory the program will believe in: more than this is not an AT's.
inline constexpr uint16_t MOST_EXTENDED_KB = 16384;

// Kilobytes above 1 MB (INT 15h function 88h), or 0 when the BIOS sets the carry flag or reports
// more than MOST_EXTENDED_KB.
uint16_t ext_memory_kb(pc::Pc& pc);

// Sets up the static descriptor table of the block move: all zero but the access rights of the
// source and target descriptors.
void init_move_descriptors(pc::Pc& pc);

// Moves `words` words between 24-bit physical addresses (INT 15h function 87h with the table at
// ES:SI): 0 on success, else the BIOS's status byte.
uint16_t ext_block_move(pc::Pc& pc, uint32_t target, uint32_t source, uint16_t words);

}  // namespace zorab20
