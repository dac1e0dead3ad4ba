// ZORAB23, the file access speed test: a 256K scratch file created, written and read through
// DOS, sequentially and at random positions, with 512-byte and 4K records, over one to nine
// passes with their averages.
#pragma once

#include "platform/pc.h"

namespace zorab23 {

inline constexpr int EXIT_DONE = 0;

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab23
