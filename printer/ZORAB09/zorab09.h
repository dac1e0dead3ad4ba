// ZORAB09, the feature setup test: for each feature the operator tries, prints twice a block
// that switches the feature on in the middle of a line, prints a whole line with it and switches
// it off at the start of the next, so that the paper shows whether the codes work.
#pragma once

#include "platform/pc.h"

namespace zorab09 {

inline constexpr int EXIT_DONE = 0;
inline constexpr int BLOCKS_PER_TRY = 2;

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab09
