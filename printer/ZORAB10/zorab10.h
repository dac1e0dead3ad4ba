// ZORAB10, the character set test: prints the PC's printable characters, codes 32 to 127 and
// 160 to 255, as two tables of 16 columns, and shows the same tables on the screen in colour.
#pragma once

#include "platform/pc.h"

namespace zorab10 {

inline constexpr int EXIT_DONE = 0;
inline constexpr int TABLE_COLUMNS = 16;
inline constexpr int TABLE_WIDTH = 3 + TABLE_COLUMNS * 4;  // a row label, then each character after three blanks

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab10
