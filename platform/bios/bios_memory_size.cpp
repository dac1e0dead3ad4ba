// INT 12h: conventional memory in kilobytes, from the BIOS data area.
#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

void bios_memory_size(Pc& pc, Regs& r) { r.ax = pc.memory().read16(Memory::linear(bda::SEGMENT, bda::MEMORY_SIZE_KB)); }

}  // namespace pc
