#include "fixed_disk_calls.h"

#include "platform/pc.h"

namespace zorab27 {

namespace {

constexpr uint8_t BIOS_GET_PARAMETERS = 0x08;
constexpr uint8_t BIOS_SEEK = 0x0C;

}  // namespace

DriveParameters drive_parameters(pc::Pc& pc, uint8_t drive) {
  pc::Regs r = pc.program_regs();
  r.set_ah(BIOS_GET_PARAMETERS);
  r.set_dl(drive);
  pc.interrupt(0x13, r);
  return {r.dl(), r.dh(), static_cast<uint16_t>(((r.cl() & 0xC0) << 2) | r.ch()), static_cast<uint8_t>(r.cl() & 0x3F)};
}

int seek_cylinder(pc::Pc& pc, uint8_t drive, uint8_t head, uint16_t cylinder, uint8_t sector) {
  pc::Regs r = pc.program_regs();  // ES:BX: the data segment, though the seek moves no data
  r.set_ah(BIOS_SEEK);
  r.set_al(1);
  r.set_dl(drive);
  r.set_dh(head);
  r.set_ch(static_cast<uint8_t>(cylinder));
  r.set_cl(static_cast<uint8_t>(sector | ((cylinder >> 8) & 0x03) << 6));
  pc.interrupt(0x13, r);
  return r.carry() ? 1 : 0;
}

}  // namespace zorab27
