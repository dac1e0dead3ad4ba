#include "platform/storage/sectors/block_device_sectors.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pc {

namespace {

// A descriptor of the device opened read-only and uncached; throws when it is none.
int open_device(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "opening " + path);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
    close(fd);
    throw std::system_error(ENOTBLK, std::generic_category(), path);
  }
  return fd;
}

}  // namespace

BlockDeviceSectors::BlockDeviceSectors(const std::string& path) : path_(path), fd_(open_device(path)), reads_(fd_) {
  int logical = 0;
  uint64_t bytes = 0;
  int error = 0;
  if (ioctl(fd_, BLKSSZGET, &logical) != 0 || ioctl(fd_, BLKGETSIZE64, &bytes) != 0) error = errno;
  // The BIOS and DOS keep the sector size in 16 bits; Linux's logical sectors are 512 to 4096.
  if (error == 0 && (logical < 512 || logical > 32768)) error = EINVAL;
  if (error != 0) {
    close(fd_);
    throw std::system_error(error, std::generic_category(), "the sector size of " + path);
  }
  sector_bytes_ = static_cast<uint32_t>(logical);
  total_sectors_ = bytes / sector_bytes_;
}

BlockDeviceSectors::~BlockDeviceSectors() { close(fd_); }

uint32_t BlockDeviceSectors::sector_count() const {
  return total_sectors_ > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total_sectors_);
}

SectorResult BlockDeviceSectors::read_at(uint64_t first, std::span<uint8_t> out) {
  if (!sectors_within(first, out.size(), sector_bytes_, total_sectors_)) return SectorResult::sector_not_found;
  return reads_.read(first * sector_bytes_, out);
}

}  // namespace pc
