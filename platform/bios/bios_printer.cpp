// INT 17h: the printer ports. DX is the port number (0 is LPT1); AH comes back with the status.
// The PC has one printer: a port whose address in the BIOS data area is 0 has none, and answers
// with a time-out.
#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

bool port_installed(Pc& pc, uint16_t port) {
  return port == 0 && pc.memory().read16(Memory::linear(bda::SEGMENT, bda::LPT1_PORT)) != 0;
}

}  // namespace

void bios_printer(Pc& pc, Regs& r) {
  if (!port_installed(pc, r.dx)) {
    r.set_ah(printer_status::TIME_OUT);
    return;
  }
  Printer& printer = pc.printer();
  switch (r.ah()) {
    case 0x00: r.set_ah(printer.write(r.al())); break;  // print character AL
    case 0x01: r.set_ah(printer.initialise()); break;   // initialise the printer port
    case 0x02: r.set_ah(printer.status()); break;       // read status
    default: break;                                     // unhandled
  }
}

}  // namespace pc
