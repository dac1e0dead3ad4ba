// The two teletype tests: text written character by character through the video BIOS's
// teletype output (INT 10h function 0Eh), screen after screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace zorab24 {

// 58 printable characters, a carriage return and a line feed, which the BIOS carries out.
inline constexpr std::string_view TEST_TEXT_LINE = "Kestrelwick Laboratory Benchmark Test: Speed of Video BIOS\r\n";

// For each of `screens`: blanks rows 0-24 of the columns the BIOS reports, puts the cursor at
// the top left of the active page and writes `text` `lines` times there. Returns the elapsed
// hundredths of the whole routine, the video state call included.
uint16_t teletype_test(pc::Pc& pc, std::string_view text, uint16_t lines, uint16_t screens);

}  // namespace zorab24
