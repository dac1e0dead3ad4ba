// ZORAB27, the disk seek test: 1,000 track-to-track and 1,000 random cylinder seeks of a hard
// disk through the fixed-disk BIOS, per repetition, with the time per seek in milliseconds.
#pragma once

#include "platform/pc.h"

namespace zorab27 {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_NO_HARD_DISK = 3;
inline constexpr int EXIT_ONE_CYLINDER = 4;  // a highest cylinder of 0 leaves nowhere to seek to

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab27
