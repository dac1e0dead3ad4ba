// ZORAB07, the print speed test: prints a fixed text while the DOS clock runs, and then a report
// of the elapsed seconds, characters per second, lines per minute and pages per minute.
#pragma once

#include "platform/pc.h"

namespace zorab07 {

inline constexpr int EXIT_DONE = 0;
inline constexpr int MAX_TEXT_LINES = 256;
inline constexpr int LASER_COPIES = 10;
inline constexpr const char* DATA_FILE = "ZORAB07.DAT";

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab07
