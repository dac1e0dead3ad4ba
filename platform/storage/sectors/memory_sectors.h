// A disk held in memory: the virtual PC's image drives and disks, deterministic and private.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/sector_device.h"

namespace pc {

class MemorySectors : public SectorDevice {
 public:
  // `bytes` holds whole sectors; a trailing part of a sector is not part of the disk.
  explicit MemorySectors(std::vector<uint8_t> bytes, uint32_t sector_bytes = 512, bool read_only = false);
  // A disk image's bytes, in sectors of the size its boot sector states (as ImageSectors takes it).
  static MemorySectors image(std::vector<uint8_t> bytes, bool read_only = false);

  uint32_t sector_bytes() const override { return sector_bytes_; }
  uint32_t sector_count() const override { return sector_count_; }
  bool read_only() const override { return read_only_; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override;
  SectorResult write(uint32_t first, std::span<const uint8_t> in) override;
  std::string source() const override { return "memory"; }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // The byte offset of a transfer of `size` bytes at sector `first`, when it is whole sectors on the disk.
  bool locate(uint32_t first, size_t size, size_t& offset, SectorResult& refusal) const;

  std::vector<uint8_t> bytes_;
  uint32_t sector_bytes_;
  uint32_t sector_count_;
  bool read_only_;
};

}  // namespace pc
