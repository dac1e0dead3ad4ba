// INT 25h: absolute disk read. CX sectors from sector DX of drive AL (0 = A:) into DS:BX, below
// the file system. The carry flag and AX tell an error: AL the critical-error code, AH the
// driver's status. It never calls the critical-error handler.
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

// AH of a failed read, as the disk drivers report it.
constexpr uint8_t STATUS_NOT_READY = 0x80;
constexpr uint8_t STATUS_SECTOR_NOT_FOUND = 0x04;
constexpr uint8_t STATUS_BAD_ADDRESS_MARK = 0x02;
constexpr uint8_t STATUS_DMA_BOUNDARY = 0x09;  // the transfer would run past the buffer's segment

void fail(Regs& r, uint8_t status, CriticalError error) {
  r.set_carry(true);
  r.ax = static_cast<uint16_t>(status << 8 | static_cast<uint8_t>(error));
}

}  // namespace

void dos_absolute_read(Pc& pc, Regs& r) {
  DriveFileSystem* drive = pc.drive(r.al());
  if (!drive) return fail(r, STATUS_NOT_READY, CriticalError::unknown_unit);
  SectorDevice& sectors = drive->sectors();
  const uint32_t bytes = uint32_t{r.cx} * sectors.sector_bytes();
  if (r.bx + bytes > 0x10000u) return fail(r, STATUS_DMA_BOUNDARY, CriticalError::general_failure);
  switch (sectors.read(r.dx, {pc.memory().at(FarPtr{r.ds, r.bx}), bytes})) {
    case SectorResult::ok: r.set_carry(false); return;
    case SectorResult::sector_not_found: return fail(r, STATUS_SECTOR_NOT_FOUND, CriticalError::sector_not_found);
    case SectorResult::not_ready: return fail(r, STATUS_NOT_READY, CriticalError::not_ready);
    case SectorResult::write_protected:
    case SectorResult::io_error: return fail(r, STATUS_BAD_ADDRESS_MARK, CriticalError::read_fault);
  }
}

}  // namespace pc
