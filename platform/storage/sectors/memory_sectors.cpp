#include "platform/storage/sectors/memory_sectors.h"

#include <algorithm>

#include "platform/storage/fat/fat_boot_sector.h"

namespace pc {

MemorySectors::MemorySectors(std::vector<uint8_t> bytes, uint32_t sector_bytes, bool read_only)
    : bytes_(std::move(bytes)),
      sector_bytes_(sector_bytes),
      sector_count_(static_cast<uint32_t>(std::min<size_t>(bytes_.size() / sector_bytes, UINT32_MAX))),
      read_only_(read_only) {}

MemorySectors MemorySectors::image(std::vector<uint8_t> bytes, bool read_only) {
  const uint32_t sector_bytes = stated_sector_bytes(bytes);
  return MemorySectors(std::move(bytes), sector_bytes, read_only);
}

bool MemorySectors::locate(uint32_t first, size_t size, size_t& offset, SectorResult& refusal) const {
  if (size % sector_bytes_ != 0) {
    refusal = SectorResult::io_error;
    return false;
  }
  if (uint64_t{first} + size / sector_bytes_ > sector_count_) {
    refusal = SectorResult::sector_not_found;
    return false;
  }
  offset = size_t{first} * sector_bytes_;
  return true;
}

SectorResult MemorySectors::read(uint32_t first, std::span<uint8_t> out) {
  size_t offset = 0;
  SectorResult refusal{};
  if (!locate(first, out.size(), offset, refusal)) return refusal;
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
  return SectorResult::ok;
}

SectorResult MemorySectors::write(uint32_t first, std::span<const uint8_t> in) {
  if (read_only_) return SectorResult::write_protected;
  size_t offset = 0;
  SectorResult refusal{};
  if (!locate(first, in.size(), offset, refusal)) return refusal;
  std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<ptrdiff_t>(offset));
  return SectorResult::ok;
}

}  // namespace pc
