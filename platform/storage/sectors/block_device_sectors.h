// A host block device as a sector device, read-only: a disk, a partition, a loop device. It is
// opened with O_DIRECT, so every read is a transfer from the device and none is served by the
// host's page cache; its sectors are the device's logical sectors (BLKSSZGET), its size the
// device's (BLKGETSIZE64). Nothing is ever written to it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/storage/host_io/host_direct_io.h"
#include "platform/storage/sector_device.h"

namespace pc {

class BlockDeviceSectors : public SectorDevice {
 public:
  // Throws std::system_error when `path` cannot be opened for reading or is no block device.
  explicit BlockDeviceSectors(const std::string& path);
  ~BlockDeviceSectors() override;
  BlockDeviceSectors(const BlockDeviceSectors&) = delete;
  BlockDeviceSectors& operator=(const BlockDeviceSectors&) = delete;

  const std::string& path() const { return path_; }

  uint32_t sector_bytes() const override { return sector_bytes_; }
  // The first 2^32 - 1 sectors of a larger device; total_sectors() and read_at() reach them all.
  uint32_t sector_count() const override;
  bool read_only() const override { return true; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override { return read_at(first, out); }
  SectorResult write(uint32_t, std::span<const uint8_t>) override { return SectorResult::write_protected; }
  std::string source() const override { return path_; }

  uint64_t total_sectors() const override { return total_sectors_; }
  SectorResult read_at(uint64_t first, std::span<uint8_t> out) override;

 private:
  std::string path_;
  int fd_ = -1;
  uint32_t sector_bytes_ = 0;
  uint64_t total_sectors_ = 0;
  DirectReads reads_;
};

}  // namespace pc
