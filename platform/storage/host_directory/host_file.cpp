#include "platform/storage/host_directory/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_errors.h"
#include "platform/storage/host_io/host_errors.h"

namespace pc {

namespace {

constexpr size_t MAX_TRANSFER = 0xFFFF;  // CX: one call moves at most 64K - 1 bytes

// Errors that mean the disk is full: the write moves fewer bytes, and DOS reports no error.
bool disk_full(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

HostFile::HostFile(int fd, OpenMode mode, bool changed) : fd_(fd), mode_(mode), changed_(changed) {}

HostFile::~HostFile() {
  if (fd_ >= 0) close();
}

DosStatus HostFile::read(std::span<uint8_t> out, uint16_t& done) {
  done = 0;
  if (fd_ < 0 || mode_ == OpenMode::write || position_ < 0) return error_status(dos_error::ACCESS_DENIED);
  out = out.first(std::min(out.size(), MAX_TRANSFER));
  if (out.empty()) return {};
  // Almost every read moves all it asks for at once; a short or interrupted one goes on below.
  const ssize_t first = pread(fd_, out.data(), out.size(), position_);
  if (first == static_cast<ssize_t>(out.size())) [[likely]] {
    position_ += first;
    done = static_cast<uint16_t>(first);
    return {};
  }
  return read_rest(out, first, done);
}

DosStatus HostFile::read_rest(std::span<uint8_t> out, ssize_t n, uint16_t& done) {
  for (;; n = pread(fd_, out.data() + done, out.size() - done, position_ + done)) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      position_ += done;
      return host_status(errno, HostTransfer::read);
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
    if (done == out.size()) break;
  }
  position_ += done;
  return {};
}

DosStatus HostFile::write(std::span<const uint8_t> in, uint16_t& done) {
  done = 0;
  if (fd_ < 0 || mode_ == OpenMode::read || position_ < 0) return error_status(dos_error::ACCESS_DENIED);
  changed_ = true;
  if (in.empty()) {
    if (ftruncate(fd_, position_) == 0 || disk_full(errno)) return {};
    return host_status(errno, HostTransfer::write);
  }
  // DOS's file pointer is 32 bits: a file ends at 4 GiB - 1 like a full disk.
  in = in.first(
      std::min({in.size(), MAX_TRANSFER, static_cast<size_t>(UINT32_MAX - std::min<int64_t>(position_, UINT32_MAX))}));
  DosStatus status;
  while (done < in.size()) {
    const ssize_t n = pwrite(fd_, in.data() + done, in.size() - done, position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !disk_full(errno)) status = host_status(errno, HostTransfer::write);
    if (n <= 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  position_ += done;
  return status;
}

DosStatus HostFile::seek(int32_t offset, SeekOrigin origin, uint32_t& position) {
  if (fd_ < 0) return error_status(dos_error::INVALID_HANDLE);
  switch (origin) {
    case SeekOrigin::start: position_ = static_cast<uint32_t>(offset); break;  // CX:DX unsigned from the start
    case SeekOrigin::current: position_ += offset; break;
    case SeekOrigin::end: {
      struct stat st {};
      if (fstat(fd_, &st) != 0) return host_status(errno, HostTransfer::read);
      position_ = st.st_size + offset;
      break;
    }
  }
  position = static_cast<uint32_t>(position_);
  return {};
}

DosStatus HostFile::close() {
  if (fd_ < 0) return error_status(dos_error::INVALID_HANDLE);
  DosStatus status;
  // Commit: the data reach the disk before the program goes on, as with DOS's close. Then
  // the clean pages leave the host's cache, so a later timed read of the file is a disk read.
  if (changed_ && fdatasync(fd_) != 0 && errno != EINVAL) {
    status = host_status(errno == EROFS ? EROFS : EIO, HostTransfer::write);
  }
  posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
  if (::close(fd_) != 0 && errno != EINTR && status.ok()) status = host_status(EIO, HostTransfer::write);
  fd_ = -1;
  return status;
}

}  // namespace pc
