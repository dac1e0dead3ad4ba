#include "platform/storage/host_io/host_direct_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/storage/host_io/host_errors.h"

namespace pc {

namespace {

// Page alignment satisfies every logical sector size and DMA alignment of the host's devices;
// a read of more than one chunk is split, so the buffer stays small whatever INT 25h asks for.
constexpr size_t BUFFER_ALIGNMENT = 4096;
constexpr size_t CHUNK_BYTES = 64 * 1024;

DirectReads::Mode mode_of(int fd) {
  return (fcntl(fd, F_GETFL) & O_DIRECT) ? DirectReads::Mode::direct : DirectReads::Mode::drop_after_read;
}

// Without O_DIRECT, read-ahead would bring in neighbouring sectors that the drop after a read
// does not reach, and a later read of them would come from memory.
void read_no_sectors_ahead(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM); }

}  // namespace

DirectReads::DirectReads(int fd)
    : fd_(fd), mode_(mode_of(fd)), buffer_(static_cast<uint8_t*>(std::aligned_alloc(BUFFER_ALIGNMENT, CHUNK_BYTES))) {
  if (!buffer_) throw std::bad_alloc();
  if (mode_ == Mode::drop_after_read) read_no_sectors_ahead(fd_);
}

void DirectReads::stop_direct() {
  if (mode_ != Mode::direct) return;
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_DIRECT);
  mode_ = Mode::drop_after_read;
  read_no_sectors_ahead(fd_);
}

SectorResult DirectReads::read(uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t want = std::min(CHUNK_BYTES, out.size() - done);
    const ssize_t n = pread(fd_, buffer_.get(), want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EINVAL && mode_ == Mode::direct) {
      stop_direct();
      continue;
    }
    if (n < 0) return host_sector_result(errno, HostTransfer::read);
    if (n == 0) return SectorResult::sector_not_found;
    if (mode_ == Mode::drop_after_read) {
      posix_fadvise(fd_, static_cast<off_t>(offset + done), n, POSIX_FADV_DONTNEED);
    }
    std::memcpy(out.data() + done, buffer_.get(), static_cast<size_t>(n));
    done += static_cast<size_t>(n);
  }
  return SectorResult::ok;
}

}  // namespace pc
