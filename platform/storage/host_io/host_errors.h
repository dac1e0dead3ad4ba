// How the host's errors reach DOS, for every drive that lies on the host: host directory
// drives, image files, block devices and the disk's stand-in sector file. One table says what
// each errno means to DOS: a critical error for the program's INT 24h handler (a read-only file
// system, a failing disk, a medium that is gone), or a DOS error the program sees as an
// ordinary failed call (a name not there, a refusal for permission).
#pragma once

#include <optional>

#include "platform/storage/drive_file_system.h"
#include "platform/storage/sector_device.h"

namespace pc {

// Which way the data went when the call failed: a failing disk is a read or a write fault.
enum class HostTransfer { read, write };

// What DOS makes of one host error.
enum class HostError {
  write_protected,      // INT 24h: write protect
  not_ready,            // INT 24h: not ready
  transfer_fault,       // INT 24h: read fault or write fault, as the data went
  file_not_found,       // DOS error 2
  path_not_found,       // DOS error 3
  too_many_open_files,  // DOS error 4
  access_denied,        // DOS error 5
};

// The table's meaning of `error`; none for an errno it does not name.
std::optional<HostError> host_error(int error);

// What a failed call on a host directory drive (open, create, delete, a file's read or write)
// tells the program. An errno the table does not name is access denied, DOS's answer for a
// refusal it has no other word for (a directory where a file was named, a busy file, a full
// directory).
DosStatus host_status(int error, HostTransfer transfer);

// What a failed transfer of sectors (an image, a block device, the sector file) tells the BIOS
// and DOS. A disk can say only what a disk says: a refusal is write protection for a write and
// a failed read for a read, and an errno the table does not name is the device failing the
// transfer (ENOSPC under a sparse image, EINVAL).
SectorResult host_sector_result(int error, HostTransfer transfer);

}  // namespace pc
