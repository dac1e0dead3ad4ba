// The stopwatch of every timed test: elapsed hundredths between two readings of the DOS clock.
//
// Its state is four static words of the program (see program_statics.h). One measurement at a
// time: each stopwatch_stop needs its own stopwatch_start.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace kw {

// The elapsed time that means the measurement took 65534 hundredths or more, or that the clock
// went backwards.
inline constexpr uint16_t ELAPSED_OVERFLOW = 65535;
// The elapsed time that means the PC's clock is a modelled machine's and the work measured was
// not one its model times (the PC's own work rather than 16-bit code, or a coprocessor's).
inline constexpr uint16_t ELAPSED_NOT_MODELLED = 65534;

// Asks the display for a frame of the screen the work starts from (drawn on its own thread),
// then reads the date (INT 21h 2Ah), then the time (2Ch), and stores them. Nothing else.
void stopwatch_start(pc::Pc& pc);

// Reads the time, then the date, and returns the hundredths since stopwatch_start (0 to 65533),
// ELAPSED_OVERFLOW or ELAPSED_NOT_MODELLED. A change of month/day between start and stop counts as one midnight.
uint16_t stopwatch_stop(pc::Pc& pc);

// Whether `elapsed` (as stopwatch_stop gave it, or widened) is a modelled machine's
// ELAPSED_NOT_MODELLED: no time at all, which a program shows as not timed, never as a figure.
// On any other clock 65534 is a time like the others.
bool not_timed(pc::Pc& pc, uint32_t elapsed);

// Hundredths since midnight of two DOS time words: hour (high byte) and minute (low byte), second
// (high byte) and hundredth (low byte). The hour may be 24 to 47 for the following day.
uint32_t clock_to_hundredths(uint16_t hour_minute, uint16_t second_hundredth);

// numerator / denominator rounded to the nearest integer, halves up, for non-negative values.
// A denominator of 0 (a time too short for the clock) has no quotient: the result is then
// ROUND_DIV_UNBOUNDED, so a caller can tell it from every real quotient.
inline constexpr int32_t ROUND_DIV_UNBOUNDED = INT32_MAX;
int32_t round_div(int32_t numerator, int32_t denominator);

}  // namespace kw
