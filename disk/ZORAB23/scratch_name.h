// The scratch file's name: "X:\KWXXXXXX" on the chosen drive, its six X's made unique from the
// clock before the first pass.
#pragma once

#include <cstdint>
#include <string>

namespace pc {
class Pc;
}

namespace zorab23 {

inline constexpr const char* SCRATCH_TEMPLATE = "X:\\KWXXXXXX";

// Writes the template with `drive` into the program's SCRATCH_NAME.
void set_scratch_drive(pc::Pc& pc, uint8_t drive);
// Replaces the six X's by the six decimal digits of seconds × 256 + hundredths of the DOS time;
// while a file of that name exists, the first of them becomes a, then b, ... z. When all 26 are
// taken, the name stays the last one tried.
void make_scratch_name_unique(pc::Pc& pc);
std::string scratch_name(pc::Pc& pc);

}  // namespace zorab23
