#include "conventional_blocks.h"

#include "platform/pc.h"

namespace zorab20 {

namespace {

constexpr uint8_t DOS_ALLOCATE = 0x48;
constexpr uint8_t DOS_FREE = 0x49;

}  // namespace

uint16_t alloc_block(pc::Pc& pc, uint16_t bytes) {
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_ALLOCATE);
  r.bx = bytes / 16;
  pc.interrupt(0x21, r);
  return r.carry() ? NO_BLOCK : r.ax;
}

uint16_t free_block(pc::Pc& pc, uint16_t segment) {
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_FREE);
  r.es = segment;
  pc.interrupt(0x21, r);
  return r.carry() ? NO_BLOCK : 0;
}

}  // namespace zorab20
