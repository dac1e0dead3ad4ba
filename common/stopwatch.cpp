#include "common/stopwatch.h"

#include "common/program_statics.h"
#include "platform/pc.h"

namespace kw {

namespace {

constexpr uint8_t DOS_GET_DATE = 0x2A;
constexpr uint8_t DOS_GET_TIME = 0x2C;

// INT 21h function 2Ah: CX year, DH month, DL day.
pc::Regs read_date(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_GET_DATE);
  pc.interrupt(0x21, r);
  return r;
}

// INT 21h function 2Ch: CH hour, CL minute, DH second, DL hundredth.
pc::Regs read_time(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_GET_TIME);
  pc.interrupt(0x21, r);
  return r;
}

}  // namespace

void stopwatch_start(pc::Pc& pc) {
  // The screen the timed work starts from is shown while it runs, drawn on the display's thread.
  pc.present();
  pc::Memory& m = pc.memory();
  m.make_resident();
  const pc::Regs date = read_date(pc);
  m.write16(static_word_address(pc, STOPWATCH_START_DATE), date.dx);
  m.write16(static_word_address(pc, STOPWATCH_START_YEAR), date.cx);
  const pc::Regs time = read_time(pc);
  m.write16(static_word_address(pc, STOPWATCH_START_HOUR_MINUTE), time.cx);
  m.write16(static_word_address(pc, STOPWATCH_START_SECOND_HUNDREDTH), time.dx);
  // The precise span starts last and stops first, so it holds only the timed work.
  if (pc::ResultsChannel* results = pc.results()) results->span_started();
}

uint16_t stopwatch_stop(pc::Pc& pc) {
  if (pc::ResultsChannel* results = pc.results()) results->span_stopped();
  // The clock is read before any arithmetic, so the stop lies as close to the work as it can.
  const pc::Regs time = read_time(pc);
  const bool modelled = pc.clock().last_interval_modelled();
  const pc::Regs date = read_date(pc);
  pc::Memory& m = pc.memory();
  uint16_t stop_hour_minute = time.cx;
  if (date.dx != m.read16(static_word_address(pc, STOPWATCH_START_DATE))) {
    stop_hour_minute = static_cast<uint16_t>(stop_hour_minute + (24 << 8));  // crossed midnight
  }
  const uint32_t stop = clock_to_hundredths(stop_hour_minute, time.dx);
  const uint32_t start = clock_to_hundredths(m.read16(static_word_address(pc, STOPWATCH_START_HOUR_MINUTE)),
                                             m.read16(static_word_address(pc, STOPWATCH_START_SECOND_HUNDREDTH)));
  m.write32(static_word_address(pc, STOPWATCH_START_HOUR_MINUTE), start);
  const uint32_t elapsed = stop - start;
  if (!modelled) return ELAPSED_NOT_MODELLED;
  // 65536 hundredths or more, or a stop before the start (the difference wraps).
  if ((elapsed >> 16) != 0) return ELAPSED_OVERFLOW;
  // On a modelled machine 65534 says "not modelled", so a true 65534 there counts as overflow;
  // elsewhere it is the time it is.
  if (elapsed == ELAPSED_NOT_MODELLED && pc.clock().models_time()) return ELAPSED_OVERFLOW;
  return static_cast<uint16_t>(elapsed);
}

bool not_timed(pc::Pc& pc, uint32_t elapsed) { return elapsed == ELAPSED_NOT_MODELLED && pc.clock().models_time(); }

uint32_t clock_to_hundredths(uint16_t hour_minute, uint16_t second_hundredth) {
  const uint8_t hour = static_cast<uint8_t>(hour_minute >> 8);
  const uint8_t minute = static_cast<uint8_t>(hour_minute);
  const uint8_t second = static_cast<uint8_t>(second_hundredth >> 8);
  const uint8_t hundredth = static_cast<uint8_t>(second_hundredth);
  const uint16_t minutes = static_cast<uint16_t>(uint16_t{hour} * 60u + minute);
  return uint32_t{minutes} * 6000u + uint32_t{second} * 100u + hundredth;
}

int32_t round_div(int32_t numerator, int32_t denominator) {
  if (denominator == 0) return ROUND_DIV_UNBOUNDED;
  const int32_t q = numerator / denominator;
  const int32_t r = numerator % denominator;
  // Twice the remainder in 64 bits, so a denominator above 2^30 cannot wrap the comparison.
  return 2 * int64_t{r} >= denominator ? q + 1 : q;
}

}  // namespace kw
