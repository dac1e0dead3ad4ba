// ZORAB08, the print quality test: takes a table of the printer's special features (a switch-on
// sequence, a description and a switch-off sequence each) and prints three pages of samples, the
// descriptions one after the other, each in its own mode.
#pragma once

#include "platform/pc.h"

namespace zorab08 {

inline constexpr int EXIT_DONE = 0;
inline constexpr int MAX_FEATURES = 25;
inline constexpr int QUALITY_PAGES = 3;
inline constexpr int SAMPLE_LINES = 16;
inline constexpr int LINE_BREAK_COLUMN = 44;

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab08
