// INT 11h: the equipment list, as the power-on self test left it in the BIOS data area.
#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

void bios_equipment(Pc& pc, Regs& r) { r.ax = pc.memory().read16(Memory::linear(bda::SEGMENT, bda::EQUIPMENT)); }

}  // namespace pc
