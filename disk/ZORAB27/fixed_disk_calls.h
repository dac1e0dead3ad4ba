// The program's calls of the fixed-disk BIOS (INT 13h).
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace zorab27 {

inline constexpr uint8_t FIRST_HARD_DISK = 0x80;

// Function 08h: what the BIOS says of a drive. `hard_disks` is DL as it comes back (the number
// of hard disks, or the drive number unchanged from a BIOS without fixed-disk support).
struct DriveParameters {
  uint8_t hard_disks = 0;
  uint8_t highest_head = 0;
  uint16_t highest_cylinder = 0;  // CL bits 6-7 above CH
  uint8_t sectors_per_track = 0;  // CL bits 0-5
};
DriveParameters drive_parameters(pc::Pc& pc, uint8_t drive);

// Function 0Ch, seek: the heads of `drive` move to `cylinder`; nothing is transferred. 0 when the
// BIOS reports success, 1 when it sets the carry flag.
int seek_cylinder(pc::Pc& pc, uint8_t drive, uint8_t head, uint16_t cylinder, uint8_t sector);

}  // namespace zorab27
