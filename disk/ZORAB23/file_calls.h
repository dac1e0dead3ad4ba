// The program's DOS calls for files and drives, each returning what DOS returned: a handle or
// byte count, or -1 when DOS set the carry flag.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/pc.h"

namespace zorab23 {

inline constexpr uint8_t OPEN_READ = 0x00;
inline constexpr uint8_t OPEN_WRITE = 0x01;

int dos_create(pc::Pc& pc, pc::FarPtr name);              // 3Ch, attribute 0
int dos_open(pc::Pc& pc, pc::FarPtr name, uint8_t mode);  // 3Dh
int dos_close(pc::Pc& pc, int handle);                    // 3Eh

// Function `ah` (3Fh read, 40h write) of CX bytes between handle BX and DS:DX. Inline, so that a
// loop of records makes its INT 21h in its own frame, as the program's loop does.
inline int dos_transfer(pc::Pc& pc, uint8_t ah, int handle, pc::FarPtr buffer, uint16_t bytes) {
  pc::Regs r = pc.program_regs();
  r.set_ah(ah);
  r.bx = static_cast<uint16_t>(handle);
  r.cx = bytes;
  r.ds = buffer.segment;
  r.dx = buffer.offset;
  pc.interrupt(0x21, r);
  return r.carry() ? -1 : r.ax;
}

inline int dos_read(pc::Pc& pc, int handle, pc::FarPtr buffer, uint16_t bytes) {  // 3Fh
  return dos_transfer(pc, 0x3F, handle, buffer, bytes);
}
inline int dos_write(pc::Pc& pc, int handle, pc::FarPtr buffer, uint16_t bytes) {  // 40h
  return dos_transfer(pc, 0x40, handle, buffer, bytes);
}
int dos_delete(pc::Pc& pc, pc::FarPtr name);                         // 41h
int dos_seek_from_start(pc::Pc& pc, int handle, uint32_t position);  // 4200h

// Free bytes of the drive `letter` (function 36h): bytes per cluster (16 bits) × free clusters,
// at most the largest 32-bit signed number, or -1 for a drive DOS does not know.
int32_t free_bytes(pc::Pc& pc, uint8_t letter);

// A key that names a drive DOS knows: function 29h parses "key:" into a file control block.
bool drive_ok(pc::Pc& pc, uint8_t key);

}  // namespace zorab23
