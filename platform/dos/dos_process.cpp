// DOS process services: interrupt vectors, ending a program, the child's return code.
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

void dos_process_services(Pc& pc, Regs& r) {
  Memory& m = pc.memory();
  switch (r.ah()) {
    case 0x25:  // set interrupt vector AL to DS:DX
      m.write_far(4u * r.al(), FarPtr{r.ds, r.dx});
      break;
    case 0x35: {  // get interrupt vector AL into ES:BX
      const FarPtr v = m.read_far(4u * r.al());
      r.es = v.segment;
      r.bx = v.offset;
      break;
    }
    case 0x4C:  // terminate with return code AL
      pc.terminate(r.al());
    case 0x4D:  // return code of the last child: AL code, AH how it ended
      r.set_al(pc.dos().last_exit_code);
      r.set_ah(pc.dos().last_exit_type);
      break;
    case 0x62:  // get PSP segment
      r.bx = pc.psp_segment();
      break;
    default: break;
  }
}

}  // namespace pc
