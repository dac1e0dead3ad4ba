#include "platform/bios/bios_data_area.h"

#include "platform/memory.h"

namespace pc {

void bios_initialise_data_area(Memory& memory, bool monochrome, bool coprocessor_installed) {
  for (uint16_t off = 0; off < bda::SIZE; ++off) memory.write8(Memory::linear(bda::SEGMENT, off), 0);
  memory.write16(Memory::linear(bda::SEGMENT, bda::LPT1_PORT), bda::LPT1_DEFAULT_PORT);
  memory.write8(Memory::linear(bda::SEGMENT, bda::LPT1_TIME_OUT), bda::LPT_DEFAULT_TIME_OUT);
  memory.write16(Memory::linear(bda::SEGMENT, bda::MEMORY_SIZE_KB), 640);
  uint16_t list = equipment::DISKETTES | equipment::ONE_PRINTER;
  list |= monochrome ? equipment::VIDEO_MONOCHROME : equipment::VIDEO_80X25_COLOUR;
  if (coprocessor_installed) list |= equipment::COPROCESSOR;
  memory.write16(Memory::linear(bda::SEGMENT, bda::EQUIPMENT), list);
}

}  // namespace pc
