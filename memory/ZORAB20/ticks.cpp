#include "ticks.h"

#include "platform/pc.h"

namespace zorab20 {

namespace {

constexpr uint8_t BIOS_READ_TICKS = 0x00;

}  // namespace

uint32_t ticks_now(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(BIOS_READ_TICKS);
  pc.interrupt(0x1A, r);
  return (uint32_t{r.cx} << 16) | r.dx;
}

void wait_seconds(pc::Pc& pc, uint16_t seconds) {
  const uint32_t start = ticks_now(pc);
  uint32_t target = start + TICKS_PER_SECOND * seconds;
  if (target >= TICKS_PER_DAY) target -= TICKS_PER_DAY;
  for (uint32_t previous = start;;) {
    const uint32_t now = ticks_now(pc);
    if (now >= target || now < previous) return;
    previous = now;
  }
}

}  // namespace zorab20
