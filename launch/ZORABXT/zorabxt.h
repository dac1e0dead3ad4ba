// ZORABXT, the outside-program launcher: test 12 starts the BASIC interpreter the user names with
// the suite's BASIC program ZORAB12, test 30 starts Windows from the directory the user names with
// the suite's Windows program ZORAB30.EXE; both wait for it and then put the drive and directory
// back as they were.
#pragma once

#include "platform/pc.h"

namespace zorabxt {

inline constexpr int EXIT_DONE = 0;

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorabxt
