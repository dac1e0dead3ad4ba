// One open file of a host directory drive: a host file read and written at the DOS file
// pointer. Closing commits the file's data to the disk (fdatasync, as DOS's close writes its
// buffers out) and then drops the file's pages from the host's cache (posix_fadvise DONTNEED),
// so the next timed read of the file comes from the disk, not from memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

#include "platform/storage/drive_file_system.h"

namespace pc {

class HostFile : public DriveFile {
 public:
  // Takes `fd`, a regular file opened for `mode`. `changed`: created or truncated, so close
  // has something to commit even before any write.
  HostFile(int fd, OpenMode mode, bool changed);
  ~HostFile() override;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  DosStatus read(std::span<uint8_t> out, uint16_t& done) override;
  // An empty write sets the file's size to the file pointer, as DOS's write of 0 bytes does.
  DosStatus write(std::span<const uint8_t> in, uint16_t& done) override;
  DosStatus seek(int32_t offset, SeekOrigin origin, uint32_t& position) override;
  DosStatus close() override;

 private:
  // A read whose first pread moved `n` bytes (or failed) where more were asked: goes on to the
  // end of the file, making an interrupted call again. Out of line, so a whole read stays short.
  DosStatus read_rest(std::span<uint8_t> out, ssize_t n, uint16_t& done);

  int fd_;
  OpenMode mode_;
  bool changed_;
  // DOS lets the pointer go before the start of the file; a transfer there is refused.
  int64_t position_ = 0;
};

}  // namespace pc
