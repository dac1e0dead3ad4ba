#include "platform/disk/host_errors.h"

#include <cerrno>

#include "platform/dos/dos_errors.h"

namespace pc {

DosStatus host_status(int error, HostTransfer transfer) {
  switch (error) {
    case 0: return {};
    case EROFS: return critical_status(CriticalError::write_protected);
    case EIO:
    case EILSEQ:
    case EBADMSG:
      return critical_status(transfer == HostTransfer::read ? CriticalError::read_fault : CriticalError::write_fault);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN: return critical_status(CriticalError::not_ready);
    case ENOENT: return error_status(dos_error::FILE_NOT_FOUND);
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return error_status(dos_error::PATH_NOT_FOUND);
    case EMFILE:
    case ENFILE: return error_status(dos_error::TOO_MANY_OPEN_FILES);
    // EACCES, EPERM, a directory where a file was named, a busy file, a full directory.
    default: return error_status(dos_error::ACCESS_DENIED);
  }
}

}  // namespace pc
