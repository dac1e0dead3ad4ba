#include "blitz.h"

#include "common/stopwatch.h"

extern "C" {
extern const uint8_t zorab24_blitz_begin[];
extern const uint8_t zorab24_blitz_end[];
extern const uint8_t zorab24_blitz_screens[];
}

namespace zorab24 {

namespace {

void call_blitz(pc::Pc& pc, const pc::CodeSegment& blitz, uint16_t count) {
  pc::Regs r = pc.program_regs();
  r.cx = count;
  pc.call(blitz, blitz_entry(), r);
}

}  // namespace

std::span<const uint8_t> blitz_code() { return {zorab24_blitz_begin, zorab24_blitz_end}; }

uint16_t blitz_entry() { return static_cast<uint16_t>(zorab24_blitz_screens - zorab24_blitz_begin); }

pc::CodeSegment load_blitz(pc::Pc& pc) {
  const pc::CodeSegment blitz = pc.load_code(blitz_code());
  call_blitz(pc, blitz, 0);
  return blitz;
}

uint16_t blitz_test(pc::Pc& pc, const pc::CodeSegment& blitz, uint16_t count) {
  kw::stopwatch_start(pc);
  call_blitz(pc, blitz, count);
  return kw::stopwatch_stop(pc);
}

}  // namespace zorab24
