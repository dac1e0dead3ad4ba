// ZORAB26, the random sector read test: 1,000 single sectors read at pseudo-random places over a
// whole drive with DOS's absolute disk read, per repetition, with the time per sector in
// milliseconds and the count of failed reads.
#pragma once

#include "platform/pc.h"

namespace zorab26 {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_NO_BUFFER = 1;
inline constexpr int EXIT_INVALID_DRIVE = 2;
inline constexpr int EXIT_TOO_FEW_SECTORS = 3;  // one sector leaves no range to draw from

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab26
