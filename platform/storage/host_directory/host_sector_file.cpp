#include "platform/storage/host_directory/host_sector_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_size_limit.h"

namespace pc {

namespace {

constexpr uint64_t MIB = uint64_t{1} << 20;
constexpr uint32_t SECTORS_PER_WRITE = 2048;  // 1 MiB a write

[[noreturn]] void fail(int error, const char* what, const std::string& path) {
  throw std::system_error(error, std::generic_category(), std::string(what) + " the sector file " + path);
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
// is on the disk, so no run ever reads a half-made file and two PCs making it at once each
// leave a whole one.
void make_sector_file(int directory_fd, const std::string& name, const std::string& path, uint32_t sectors) {
  const std::string partial = name + "." + std::to_string(getpid());
  const int fd = openat(directory_fd, partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(errno, "making", path);
  std::vector<uint8_t> chunk(SECTORS_PER_WRITE * HostSectorFile::SECTOR_BYTES);
  bool written = true;
  for (uint32_t n = 0; written && n < sectors; n += SECTORS_PER_WRITE) {
    const uint32_t count = std::min(SECTORS_PER_WRITE, sectors - n);
    for (uint32_t i = 0; i < count; ++i) {
      HostSectorFile::fill_sector(
          n + i, std::span(chunk).subspan(i * HostSectorFile::SECTOR_BYTES, HostSectorFile::SECTOR_BYTES));
    }
    written = write_all(fd, chunk.data(), size_t{count} * HostSectorFile::SECTOR_BYTES);
  }
  written = written && fdatasync(fd) == 0;
  const int error = errno;
  // The pages just written are clean now; dropping them makes the first read a disk read too.
  if (written) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  if (!written || renameat(directory_fd, partial.c_str(), directory_fd, name.c_str()) != 0) {
    const int rename_error = written ? errno : error;
    unlinkat(directory_fd, partial.c_str(), 0);
    fail(rename_error, "making", path);
  }
}

// The sector file opened for reading, O_DIRECT where the file system takes it; -1 when it is
// missing or not a regular file of `sectors` sectors.
int open_sector_file(int directory_fd, const std::string& name, uint32_t sectors) {
  int fd = openat(directory_fd, name.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == EINVAL) fd = openat(directory_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) != uint64_t{sectors} * HostSectorFile::SECTOR_BYTES) {
    close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

// Some file systems accept O_DIRECT at open and refuse the transfer (EINVAL); one read tells,
// and leaves `fd` direct only where a direct read of the file works.
void settle_mode(int fd) {
  DirectReads probe(fd);
  std::vector<uint8_t> sector(HostSectorFile::SECTOR_BYTES);
  if (probe.read(0, sector) != SectorResult::ok) probe.stop_direct();
}

// The size of a regular file `name` there (not followed through a link), 0 for none.
uint64_t existing_bytes(int directory_fd, const std::string& name) {
  struct stat st {};
  if (fstatat(directory_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

uint64_t free_bytes(int directory_fd) {
  struct statvfs vfs {};
  return fstatvfs(directory_fd, &vfs) == 0 ? uint64_t{vfs.f_bavail} * vfs.f_frsize : 0;
}

}  // namespace

uint32_t sector_file_sectors(uint64_t existing, uint64_t free, uint32_t wanted_mib) {
  const uint64_t room_mib = (free + existing) / 2 / MIB;
  const uint64_t make_mib = std::min<uint64_t>(wanted_mib, room_mib);
  const bool keep = existing != 0 && existing % MIB == 0 && existing / MIB <= wanted_mib && existing / MIB >= make_mib;
  const uint64_t mib = keep ? existing / MIB : make_mib;
  return static_cast<uint32_t>(mib * HostSectorFile::SECTORS_PER_MIB);
}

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

HostSectorFile::HostSectorFile(int directory_fd, const std::string& name, std::string path, uint32_t wanted_mib)
    : path_(std::move(path)),
      sectors_(sector_file_sectors(existing_bytes(directory_fd, name), free_bytes(directory_fd),
                                   static_cast<uint32_t>(std::min<uint64_t>(wanted_mib, file_size_limit() / MIB)))),
      fd_(open_or_make(directory_fd, name)),
      reads_(fd_) {}

int HostSectorFile::open_or_make(int directory_fd, const std::string& name) {
  if (sectors_ == 0) fail(ENOSPC, "no room for", path_);
  int fd = open_sector_file(directory_fd, name, sectors_);
  if (fd < 0) {
    const auto start = std::chrono::steady_clock::now();
    make_sector_file(directory_fd, name, path_, sectors_);
    seconds_to_make_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fd = open_sector_file(directory_fd, name, sectors_);
    if (fd < 0) fail(errno, "opening", path_);
  }
  settle_mode(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return fd;
}

HostSectorFile::~HostSectorFile() { close(fd_); }

SectorResult HostSectorFile::read(uint32_t first, std::span<uint8_t> out) {
  if (!sectors_within(first, out.size(), SECTOR_BYTES, sectors_)) return SectorResult::sector_not_found;
  return reads_.read(uint64_t{first} * SECTOR_BYTES, out);
}

std::string HostSectorFile::setup_note() const {
  if (!seconds_to_make_) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%u MiB in %.1f s", sectors_ / SECTORS_PER_MIB, *seconds_to_make_);
  return "made the disk's stand-in " + path_ + " (" + text + "), kept for later runs";
}

}  // namespace pc
