#include "platform/disk/host_sector_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace pc {

namespace {

constexpr uint64_t FILE_BYTES = uint64_t{HostSectorFile::SECTORS} * HostSectorFile::SECTOR_BYTES;
constexpr uint32_t SECTORS_PER_WRITE = 128;

[[noreturn]] void fail(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), std::string(what) + " " + HostSectorFile::NAME);
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the whole file under a name of this process's own and renames it into place once it
// is on the disk, so no run ever reads a half-made file.
void make_sector_file(int directory_fd) {
  const std::string partial = std::string(HostSectorFile::NAME) + "." + std::to_string(getpid());
  const int fd = openat(directory_fd, partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(errno, "making");
  std::vector<uint8_t> chunk(SECTORS_PER_WRITE * HostSectorFile::SECTOR_BYTES);
  bool written = true;
  for (uint32_t n = 0; written && n < HostSectorFile::SECTORS; n += SECTORS_PER_WRITE) {
    for (uint32_t i = 0; i < SECTORS_PER_WRITE; ++i) {
      HostSectorFile::fill_sector(
          n + i, std::span(chunk).subspan(i * HostSectorFile::SECTOR_BYTES, HostSectorFile::SECTOR_BYTES));
    }
    written = write_all(fd, chunk.data(), chunk.size());
  }
  written = written && fdatasync(fd) == 0;
  const int error = errno;
  // The pages just written are clean now; dropping them makes the first read a disk read too.
  if (written) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  if (!written || renameat(directory_fd, partial.c_str(), directory_fd, HostSectorFile::NAME) != 0) {
    const int rename_error = written ? errno : error;
    unlinkat(directory_fd, partial.c_str(), 0);
    fail(rename_error, "making");
  }
}

// The sector file opened for reading, O_DIRECT where the file system takes it; -1 when it is
// missing or not the expected file.
int open_sector_file(int directory_fd, DirectReads::Mode& mode) {
  mode = DirectReads::Mode::direct;
  int fd = openat(directory_fd, HostSectorFile::NAME, O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0 && errno == EINVAL) {
    mode = DirectReads::Mode::drop_after_read;
    fd = openat(directory_fd, HostSectorFile::NAME, O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != FILE_BYTES) {
    close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

// Some file systems accept O_DIRECT at open and refuse the transfer (EINVAL); one read tells.
void settle_mode(int fd, DirectReads::Mode& mode) {
  if (mode != DirectReads::Mode::direct) return;
  DirectReads probe(fd, mode);
  std::vector<uint8_t> sector(HostSectorFile::SECTOR_BYTES);
  if (probe.read(0, sector) == SectorResult::ok) return;
  mode = DirectReads::Mode::drop_after_read;
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags & ~O_DIRECT);
}

int open_or_make(int directory_fd) {
  DirectReads::Mode mode;
  int fd = open_sector_file(directory_fd, mode);
  if (fd < 0) {
    make_sector_file(directory_fd);
    fd = open_sector_file(directory_fd, mode);
    if (fd < 0) fail(errno, "opening");
  }
  settle_mode(fd, mode);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return fd;
}

DirectReads::Mode mode_of(int fd) {
  return (fcntl(fd, F_GETFL) & O_DIRECT) ? DirectReads::Mode::direct : DirectReads::Mode::drop_after_read;
}

}  // namespace

void HostSectorFile::fill_sector(uint32_t n, std::span<uint8_t> sector) {
  uint32_t state = (n * 2654435761u) | 1;  // xorshift32, a different run of bytes in every sector
  for (size_t i = 0; i < sector.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    sector[i] = static_cast<uint8_t>(state);
  }
  for (size_t i = 0; i < 4 && i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(n >> (8 * i));
}

HostSectorFile::HostSectorFile(int directory_fd) : fd_(open_or_make(directory_fd)), reads_(fd_, mode_of(fd_)) {}

HostSectorFile::~HostSectorFile() { close(fd_); }

SectorResult HostSectorFile::read(uint32_t first, std::span<uint8_t> out) {
  if (!sectors_within(first, out.size(), SECTOR_BYTES, SECTORS)) return SectorResult::sector_not_found;
  return reads_.read(uint64_t{first} * SECTOR_BYTES, out);
}

}  // namespace pc
