#include "extended_calls.h"

#include "platform/pc.h"
#include "program_data.h"

namespace zorab20 {

namespace {

constexpr uint8_t BIOS_MOVE_BLOCK = 0x87;
constexpr uint8_t BIOS_EXTENDED_SIZE = 0x88;

// The descriptor table: six descriptors of 8 bytes; 2 is the source, 3 the target.
constexpr uint16_t DESCRIPTOR_BYTES = 8;
constexpr uint16_t DESCRIPTOR_TABLE_BYTES = 6 * DESCRIPTOR_BYTES;
constexpr uint16_t SOURCE_DESCRIPTOR = MOVE_DESCRIPTORS + 2 * DESCRIPTOR_BYTES;
constexpr uint16_t TARGET_DESCRIPTOR = MOVE_DESCRIPTORS + 3 * DESCRIPTOR_BYTES;
// Inside a descriptor: limit (word), base (low word, then high byte), access rights.
constexpr uint16_t LIMIT = 0;
constexpr uint16_t BASE_LOW = 2;
constexpr uint16_t BASE_HIGH = 4;
constexpr uint16_t ACCESS = 5;
constexpr uint8_t PRESENT_WRITABLE_DATA = 0x93;

void set_segment(pc::Memory& m, uint32_t descriptor, uint32_t base, uint16_t limit) {
  m.write16(descriptor + LIMIT, limit);
  m.write16(descriptor + BASE_LOW, static_cast<uint16_t>(base));
  m.write8(descriptor + BASE_HIGH, static_cast<uint8_t>(base >> 16));
}

}  // namespace

uint16_t ext_memory_kb(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(BIOS_EXTENDED_SIZE);
  pc.interrupt(0x15, r);
  // Interrupts are enabled again here; the PC's own code never runs with them off.
  if (r.carry() || r.ax > MOST_EXTENDED_KB) return 0;
  return r.ax;
}

void init_move_descriptors(pc::Pc& pc) {
  pc::Memory& m = pc.memory();
  const uint32_t table = pc::Memory::linear(pc.data_segment(), MOVE_DESCRIPTORS);
  for (uint16_t i = 0; i < DESCRIPTOR_TABLE_BYTES; ++i) m.write8(table + i, 0);
  m.write8(pc::Memory::linear(pc.data_segment(), SOURCE_DESCRIPTOR + ACCESS), PRESENT_WRITABLE_DATA);
  m.write8(pc::Memory::linear(pc.data_segment(), TARGET_DESCRIPTOR + ACCESS), PRESENT_WRITABLE_DATA);
}

uint16_t ext_block_move(pc::Pc& pc, uint32_t target, uint32_t source, uint16_t words) {
  pc::Memory& m = pc.memory();
  const uint16_t limit = static_cast<uint16_t>(2 * words - 1);
  set_segment(m, pc::Memory::linear(pc.data_segment(), TARGET_DESCRIPTOR), target, limit);
  set_segment(m, pc::Memory::linear(pc.data_segment(), SOURCE_DESCRIPTOR), source, limit);
  pc::Regs r = pc.program_regs();
  r.set_ah(BIOS_MOVE_BLOCK);
  r.cx = words;
  r.si = MOVE_DESCRIPTORS;  // ES is the program's data segment
  pc.interrupt(0x15, r);
  return r.carry() ? r.ah() : 0;
}

}  // namespace zorab20
