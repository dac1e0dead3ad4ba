// The companion of the processor speed test: started by ZORAB21 with the launch token, it times
// the 128K NOP loop and writes the elapsed hundredths into ZORAB21's result word.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace zorab21a {

inline constexpr std::string_view REFUSAL = "ZORAB21A is started by ZORAB21 only.  Run ZORAB or ZORAB21 instead.";

// Exit codes: nobody looks at them, but a person running it by hand can.
inline constexpr int EXIT_TIMED = 0;
inline constexpr int EXIT_REFUSED = 1;

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab21a
