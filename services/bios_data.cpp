#include "services/bios_data.h"

#include "platform/pc.h"

namespace services {

uint8_t bios_data_byte(pc::Pc& pc, uint16_t offset) { return pc.memory().read8(pc::Memory::linear(0x40, offset)); }

}  // namespace services
