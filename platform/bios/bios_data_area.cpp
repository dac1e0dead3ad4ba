// The BIOS data area at 0040:0000 as the power-on self test leaves it.
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

// Equipment list bits (INT 11h).
constexpr uint16_t EQUIP_DISKETTES = 0x0001;
constexpr uint16_t EQUIP_COPROCESSOR = 0x0002;
constexpr uint16_t EQUIP_VIDEO_80X25_COLOUR = 0x0020;
constexpr uint16_t EQUIP_VIDEO_MONOCHROME = 0x0030;
constexpr uint16_t EQUIP_ONE_PRINTER = 0x4000;

constexpr uint16_t BDA_MEMORY_SIZE_KB = 0x13;

}  // namespace

void bios_initialise_data_area(Pc& pc) {
  Memory& m = pc.memory();
  for (uint16_t off = 0; off < 0x100; ++off) m.write8(Memory::linear(bda::SEGMENT, off), 0);
  m.write16(Memory::linear(bda::SEGMENT, 0x08), 0x378);  // LPT1's port
  m.write16(Memory::linear(bda::SEGMENT, BDA_MEMORY_SIZE_KB), 640);
  m.write16(Memory::linear(bda::SEGMENT, bda::EQUIPMENT),
            EQUIP_DISKETTES | EQUIP_COPROCESSOR | EQUIP_VIDEO_80X25_COLOUR | EQUIP_ONE_PRINTER);
}

void bios_set_monochrome_equipment(Pc& pc) {
  Memory& m = pc.memory();
  const uint32_t a = Memory::linear(bda::SEGMENT, bda::EQUIPMENT);
  m.write16(a, static_cast<uint16_t>((m.read16(a) & ~0x0030) | EQUIP_VIDEO_MONOCHROME));
}

void bios_set_coprocessor_equipment(Pc& pc, bool installed) {
  Memory& m = pc.memory();
  const uint32_t a = Memory::linear(bda::SEGMENT, bda::EQUIPMENT);
  const uint16_t others = static_cast<uint16_t>(m.read16(a) & ~EQUIP_COPROCESSOR);
  m.write16(a, installed ? static_cast<uint16_t>(others | EQUIP_COPROCESSOR) : others);
}

void bios_equipment(Pc& pc, Regs& r) { r.ax = pc.memory().read16(Memory::linear(bda::SEGMENT, bda::EQUIPMENT)); }

void bios_memory_size(Pc& pc, Regs& r) { r.ax = pc.memory().read16(Memory::linear(bda::SEGMENT, BDA_MEMORY_SIZE_KB)); }

}  // namespace pc
