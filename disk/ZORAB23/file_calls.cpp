#include "file_calls.h"

#include <algorithm>
#include <cstdint>

#include "platform/pc.h"
#include "program_data.h"

namespace zorab23 {

namespace {

// The registers are changed in place: DOS answers in the very registers the call was made with.
pc::Regs& call(pc::Pc& pc, pc::Regs& r) {
  pc.interrupt(0x21, r);
  return r;
}

pc::Regs regs(pc::Pc& pc, uint8_t ah) {
  pc::Regs r = pc.program_regs();
  r.set_ah(ah);
  return r;
}

int result(const pc::Regs& r) { return r.carry() ? -1 : r.ax; }

int name_call(pc::Pc& pc, uint8_t ah, uint8_t al, pc::FarPtr name) {
  pc::Regs r = regs(pc, ah);
  r.set_al(al);
  r.ds = name.segment;
  r.dx = name.offset;
  return result(call(pc, r));
}

}  // namespace

int dos_create(pc::Pc& pc, pc::FarPtr name) {
  pc::Regs r = regs(pc, 0x3C);
  r.cx = 0;
  r.ds = name.segment;
  r.dx = name.offset;
  return result(call(pc, r));
}

int dos_open(pc::Pc& pc, pc::FarPtr name, uint8_t mode) { return name_call(pc, 0x3D, mode, name); }

int dos_close(pc::Pc& pc, int handle) {
  pc::Regs r = regs(pc, 0x3E);
  r.bx = static_cast<uint16_t>(handle);
  return result(call(pc, r));
}

int dos_delete(pc::Pc& pc, pc::FarPtr name) { return name_call(pc, 0x41, 0, name); }

int dos_seek_from_start(pc::Pc& pc, int handle, uint32_t position) {
  pc::Regs r = regs(pc, 0x42);
  r.set_al(0);
  r.bx = static_cast<uint16_t>(handle);
  r.cx = static_cast<uint16_t>(position >> 16);
  r.dx = static_cast<uint16_t>(position);
  return result(call(pc, r));
}

int32_t free_bytes(pc::Pc& pc, uint8_t letter) {
  pc::Regs r = regs(pc, 0x36);
  r.set_dl(static_cast<uint8_t>(letter - 0x40));
  call(pc, r);
  if (r.ax == 0xFFFF) return -1;
  const uint16_t bytes_per_cluster = static_cast<uint16_t>(r.ax * r.cx);  // kept to 16 bits
  // Held at the largest signed figure: a drive with more than 2 GB free is not "full".
  return static_cast<int32_t>(std::min<uint64_t>(uint64_t{bytes_per_cluster} * r.bx, INT32_MAX));
}

bool drive_ok(pc::Pc& pc, uint8_t key) {
  if (key < 'A') return false;
  pc::Memory& m = pc.memory();
  const uint16_t ds = pc.data_segment();
  m.write8(pc::Memory::linear(ds, PARSE_TEXT), key);
  m.write8(pc::Memory::linear(ds, PARSE_TEXT + 1), ':');
  m.write8(pc::Memory::linear(ds, PARSE_TEXT + 2), '\r');
  pc::Regs r = regs(pc, 0x29);
  r.set_al(0);
  r.ds = ds;
  r.si = PARSE_TEXT;
  r.es = ds;
  r.di = SCRATCH_FCB;
  return call(pc, r).al() != 0xFF;
}

}  // namespace zorab23
