// DOS memory blocks (functions 48h to 4Ah).
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

void dos_memory_services(Pc& pc, Regs& r) {
  DosMemory arena(pc.memory());
  switch (r.ah()) {
    case 0x48: {  // allocate BX paragraphs: AX = segment, or BX = largest block available
      const AllocResult a = arena.allocate(r.bx, pc.psp_segment());
      if (a.segment == 0) {
        dos_fail(r, a.error);
        r.bx = a.largest;
      } else {
        dos_ok(r);
        r.ax = a.segment;
      }
      break;
    }
    case 0x49:  // free the block at ES
      if (const uint16_t error = arena.free(r.es)) {
        dos_fail(r, error);
      } else {
        dos_ok(r);
      }
      break;
    case 0x4A: {  // resize the block at ES to BX paragraphs
      const AllocResult a = arena.resize(r.es, r.bx);
      if (a.segment == 0) {
        dos_fail(r, a.error);
        r.bx = a.largest;
      } else {
        dos_ok(r);
      }
      break;
    }
    default: break;
  }
}

}  // namespace pc
