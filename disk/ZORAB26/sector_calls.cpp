#include "sector_calls.h"

#include "platform/pc.h"

namespace zorab26 {

namespace {

constexpr uint8_t DOS_DRIVE_PARAMETERS = 0x32;

}  // namespace

int drive_params(pc::Pc& pc, uint8_t letter, DriveParams& params) {
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_DRIVE_PARAMETERS);
  r.set_dl(static_cast<uint8_t>(letter - 0x40));
  pc.interrupt(0x21, r);
  if (r.al() != 0) return -1;
  // The copy the program keeps of the block, as the C library's far memcpy would make it.
  uint8_t copy[DPB_COPIED_BYTES];
  pc.memory().read_bytes(pc::Memory::linear(r.ds, r.bx), copy);
  params.bytes_per_sector = static_cast<uint16_t>(copy[0x02] | copy[0x03] << 8);
  params.cluster_shift = copy[0x05];
  params.first_data_sector = static_cast<uint16_t>(copy[0x0B] | copy[0x0C] << 8);
  params.highest_cluster = static_cast<uint16_t>(copy[0x0D] | copy[0x0E] << 8);
  return 0;
}

uint16_t read_sector(pc::Pc& pc, uint8_t letter, uint16_t sector, uint16_t count, pc::FarPtr buffer) {
  pc::Regs r = pc.program_regs();
  r.set_al(static_cast<uint8_t>(letter - 0x41));
  r.cx = count;
  r.dx = sector;
  r.ds = buffer.segment;
  r.bx = buffer.offset;
  pc.interrupt(0x25, r);
  if (!r.carry()) return 0;
  return r.ax != 0 ? r.ax : 0xFFFF;  // the error word is never taken for success
}

}  // namespace zorab26
