#include "platform/storage/host_io/host_errors.h"

#include <cerrno>

#include "platform/dos/dos_errors.h"

namespace pc {

namespace {

struct HostErrorRow {
  int error;
  HostError meaning;
};

constexpr HostErrorRow HOST_ERRORS[] = {
    {EROFS, HostError::write_protected},
    {EIO, HostError::transfer_fault},
    {EILSEQ, HostError::transfer_fault},
    {EBADMSG, HostError::transfer_fault},
    {ENXIO, HostError::not_ready},
    {ENODEV, HostError::not_ready},
    {ENOMEDIUM, HostError::not_ready},
    {ESTALE, HostError::not_ready},
    // A network or user-space file system whose server is gone ("transport endpoint is not
    // connected"): the medium has gone away as with a stale handle, not failed, and a retry once
    // it is back may succeed. An image on such a mount is no different from a directory on it.
    {ENOTCONN, HostError::not_ready},
    {ENOENT, HostError::file_not_found},
    {ENOTDIR, HostError::path_not_found},
    {ELOOP, HostError::path_not_found},
    {ENAMETOOLONG, HostError::path_not_found},
    {EMFILE, HostError::too_many_open_files},
    {ENFILE, HostError::too_many_open_files},
    // The host refuses this user, not the disk failing: for a call on a file DOS's access denied,
    // which the program handles as any failed call; for a sector transfer see host_sector_result.
    {EACCES, HostError::access_denied},
    {EPERM, HostError::access_denied},
};

CriticalError fault(HostTransfer transfer) {
  return transfer == HostTransfer::read ? CriticalError::read_fault : CriticalError::write_fault;
}

}  // namespace

std::optional<HostError> host_error(int error) {
  for (const HostErrorRow& row : HOST_ERRORS) {
    if (row.error == error) return row.meaning;
  }
  return std::nullopt;
}

DosStatus host_status(int error, HostTransfer transfer) {
  if (error == 0) return {};
  switch (host_error(error).value_or(HostError::access_denied)) {
    case HostError::write_protected: return critical_status(CriticalError::write_protected);
    case HostError::not_ready: return critical_status(CriticalError::not_ready);
    case HostError::transfer_fault: return critical_status(fault(transfer));
    case HostError::file_not_found: return error_status(dos_error::FILE_NOT_FOUND);
    case HostError::path_not_found: return error_status(dos_error::PATH_NOT_FOUND);
    case HostError::too_many_open_files: return error_status(dos_error::TOO_MANY_OPEN_FILES);
    case HostError::access_denied: break;
  }
  return error_status(dos_error::ACCESS_DENIED);
}

SectorResult host_sector_result(int error, HostTransfer transfer) {
  if (error == 0) return SectorResult::ok;
  switch (host_error(error).value_or(HostError::transfer_fault)) {
    case HostError::write_protected: return SectorResult::write_protected;
    case HostError::not_ready: return SectorResult::not_ready;
    // An image made immutable, a sealed file, a share that no longer lets us write: the disk
    // refuses writes, which a program meets as write protection and can retry once the user has
    // lifted it. A disk has no refusal of reads; a read that brings nothing back is a failed
    // read, never a write-protect error reading the drive.
    case HostError::access_denied:
      return transfer == HostTransfer::write ? SectorResult::write_protected : SectorResult::io_error;
    default: return SectorResult::io_error;
  }
}

}  // namespace pc
