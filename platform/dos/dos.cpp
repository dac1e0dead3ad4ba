// INT 21h: the DOS function dispatcher.
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

void dos_service(Pc& pc, Regs& r) {
  const uint8_t function = r.ah();
  if (function >= 0x01 && function <= 0x0C) return dos_console_services(pc, r);
  if (function >= 0x2A && function <= 0x2D) return dos_clock_services(pc, r);
  if (function >= 0x3C && function <= 0x46) return dos_handle_services(pc, r);
  if (function >= 0x48 && function <= 0x4A) return dos_memory_services(pc, r);
  switch (function) {
    case 0x00:  // terminate program
      pc.terminate(0);
    case 0x25:  // set interrupt vector
    case 0x35:  // get interrupt vector
    case 0x4C:  // terminate with return code
    case 0x4D:  // get return code of child
    case 0x62:  // get PSP address
      return dos_process_services(pc, r);
    case 0x4B:  // load and execute program
      return dos_exec(pc, r);
    case 0x30:  // get DOS version: 3.30
      r.ax = 0x1E03;
      r.bx = 0;
      r.cx = 0;
      return;
    default:  // unhandled: AL = 0, as DOS answers functions it does not know
      r.set_al(0);
      return;
  }
}

}  // namespace pc
