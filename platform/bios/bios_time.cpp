// INT 1Ah: time of day.
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

void bios_time(Pc& pc, Regs& r) {
  switch (r.ah()) {
    case 0x00: {  // read the tick count: CX high word, DX low word, AL midnight passed
      const uint32_t ticks = pc.clock().ticks_since_midnight();
      r.cx = static_cast<uint16_t>(ticks >> 16);
      r.dx = static_cast<uint16_t>(ticks);
      r.set_al(0);
      break;
    }
    default:  // unhandled
      break;
  }
}

}  // namespace pc
