// A disk image file (a FAT diskette or hard-disk image) or, read-only, a block device, as a
// device of sectors. The sector size is the one the image's boot sector states (512 when it
// states none that a disk could have), the count is what the file holds of whole sectors.
//
// Reads bypass the host's page cache so that a timed read times the disk: they go through a
// second descriptor opened with O_DIRECT (host_direct_io.h). Where the host refuses O_DIRECT for
// the file (tmpfs on older kernels, some network file systems) or for a transfer's alignment,
// reads fall back to plain reads that read nothing ahead, and the pages they brought in are
// dropped at once with posix_fadvise(DONTNEED) so that the next read again goes to the file
// system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/storage/host_io/host_direct_io.h"
#include "platform/storage/sector_device.h"

namespace pc {

class ImageSectors : public SectorDevice {
 public:
  // None when the file cannot be opened or is neither a regular file nor a block device; `error`
  // then says why. A block device is always opened read-only; so is a file the host refuses to
  // open for writing (a read-only file system, no permission), which then answers
  // write_protected to every write. An image file is locked while the device is open, for
  // itself alone when it may be written, shared when read-only (image_lock.h); one another PC
  // holds is refused.
  static std::unique_ptr<ImageSectors> open(const std::string& path, bool read_only, std::string& error);
  ~ImageSectors() override;
  ImageSectors(const ImageSectors&) = delete;
  ImageSectors& operator=(const ImageSectors&) = delete;

  uint32_t sector_bytes() const override { return sector_bytes_; }
  uint32_t sector_count() const override { return sector_count_; }
  bool read_only() const override { return read_only_; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override;
  SectorResult write(uint32_t first, std::span<const uint8_t> in) override;
  SectorResult flush() override;                         // fdatasync
  std::string source() const override { return path_; }  // absolute

  bool reads_direct() const { return reads_->mode() == DirectReads::Mode::direct; }

 private:
  ImageSectors() = default;
  SectorResult check_range(uint32_t first, size_t size) const;

  std::string path_;
  int fd_ = -1;         // every write, and the reads where the host refuses O_DIRECT at the open
  int direct_fd_ = -1;  // the reads, opened with O_DIRECT; -1 where the host refuses it
  uint32_t sector_bytes_ = 512;
  uint32_t sector_count_ = 0;
  bool read_only_ = false;
  std::optional<DirectReads> reads_;  // of direct_fd_, else of fd_
};

}  // namespace pc
