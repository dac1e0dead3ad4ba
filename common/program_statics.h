// Where the common routines keep their static words: a small fixed area at the start of the
// running program's data segment, in the PC's memory, as a DOS program's statics live in its
// own data segment. Nothing here is a C++ global, so two programs (a parent and its companion)
// each have their own copy, and a test can look at the words the routines left.
//
// Layout (offsets in the program's data segment, all words little-endian):
//
//   0000h  stopwatch: start date, month (high byte) and day (low byte) as DOS returns them
//   0002h  stopwatch: start year (kept, never compared)
//   0004h  stopwatch: start hour (high byte) and minute (low byte); after a stop, the low word
//          of the start as hundredths since midnight
//   0006h  stopwatch: start second (high byte) and hundredth (low byte); after a stop, the
//          high word of that count
//   0008h  the heap's break: the first free byte of the program's near heap (program_heap.h)
//   000Ah  reserved for the common routines, up to COMMON_STATICS_END
//
// A program's own statics and buffers start at PROGRAM_STATICS_BEGIN or later.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace pc {
class Pc;
}

namespace kw {

inline constexpr uint16_t STOPWATCH_START_DATE = 0x0000;
inline constexpr uint16_t STOPWATCH_START_YEAR = 0x0002;
inline constexpr uint16_t STOPWATCH_START_HOUR_MINUTE = 0x0004;
inline constexpr uint16_t STOPWATCH_START_SECOND_HUNDREDTH = 0x0006;
inline constexpr uint16_t HEAP_BREAK = 0x0008;

inline constexpr uint16_t COMMON_STATICS_END = 0x0100;
inline constexpr uint16_t PROGRAM_STATICS_BEGIN = COMMON_STATICS_END;

// The linear address of a static word of the running program.
uint32_t static_word_address(const pc::Pc& pc, uint16_t offset);

}  // namespace kw
