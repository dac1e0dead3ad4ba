#include "platform/storage/sectors/image_sectors.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/storage/fat/fat_boot_sector.h"
#include "platform/storage/host_io/host_errors.h"
#include "platform/storage/sectors/image_lock.h"

namespace pc {

std::unique_ptr<ImageSectors> ImageSectors::open(const std::string& path, bool read_only, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  const bool block_device = S_ISBLK(st.st_mode);
  if (!block_device && !S_ISREG(st.st_mode)) {
    error = path + ": neither a disk image file nor a block device";
    return nullptr;
  }
  std::unique_ptr<ImageSectors> device(new ImageSectors);
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  device->path_ = absolute.empty() ? path : absolute.string();
  device->read_only_ = read_only || block_device;
  if (!device->read_only_) {
    device->fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (device->fd_ < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) device->read_only_ = true;
  }
  if (device->fd_ < 0) device->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (device->fd_ < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!block_device) {
    if (const std::string refusal = lock_image(device->fd_, !device->read_only_); !refusal.empty()) {
      error = path + ": " + refusal;
      return nullptr;
    }
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (block_device && ioctl(device->fd_, BLKGETSIZE64, &size) != 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  uint8_t boot[13] = {};
  device->sector_bytes_ =
      pread(device->fd_, boot, sizeof boot, 0) == static_cast<ssize_t>(sizeof boot) ? stated_sector_bytes(boot) : 512;
  device->sector_count_ = static_cast<uint32_t>(std::min<uint64_t>(size / device->sector_bytes_, UINT32_MAX));
  device->direct_fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  device->reads_.emplace(device->direct_fd_ >= 0 ? device->direct_fd_ : device->fd_);
  return device;
}

ImageSectors::~ImageSectors() {
  if (direct_fd_ >= 0) ::close(direct_fd_);
  if (fd_ >= 0) ::close(fd_);
}

SectorResult ImageSectors::check_range(uint32_t first, size_t size) const {
  if (size % sector_bytes_ != 0) return SectorResult::io_error;
  if (uint64_t{first} + size / sector_bytes_ > sector_count_) return SectorResult::sector_not_found;
  return SectorResult::ok;
}

SectorResult ImageSectors::read(uint32_t first, std::span<uint8_t> out) {
  if (SectorResult range = check_range(first, out.size()); range != SectorResult::ok) return range;
  return reads_->read(uint64_t{first} * sector_bytes_, out);
}

SectorResult ImageSectors::write(uint32_t first, std::span<const uint8_t> in) {
  if (read_only_) return SectorResult::write_protected;
  if (SectorResult range = check_range(first, in.size()); range != SectorResult::ok) return range;
  const uint64_t offset = uint64_t{first} * sector_bytes_;
  size_t done = 0;
  while (done < in.size()) {
    const ssize_t n = pwrite(fd_, in.data() + done, in.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return host_sector_result(errno, HostTransfer::write);
    if (n == 0) return SectorResult::io_error;
    done += static_cast<size_t>(n);
  }
  return SectorResult::ok;
}

SectorResult ImageSectors::flush() {
  if (read_only_) return SectorResult::ok;
  return fdatasync(fd_) == 0 ? SectorResult::ok : host_sector_result(errno, HostTransfer::write);
}

}  // namespace pc
