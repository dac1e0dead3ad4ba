// ZORAB17, the colour display evaluation: a menu of test patterns and a help facility with which
// a person judges a colour monitor by eye.
#pragma once

#include "platform/pc.h"

namespace zorab17 {

// Exit statuses: left from the menu, and the error screen of a machine without a colour adapter.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_NO_COLOUR_ADAPTER = 1;

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab17
