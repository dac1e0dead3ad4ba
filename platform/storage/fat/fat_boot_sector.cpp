#include "platform/storage/fat/fat_boot_sector.h"

namespace pc {

namespace {

// Below this many clusters the FAT has 12-bit entries; FAT16 ends where FAT32 begins.
constexpr uint32_t FAT16_FIRST_CLUSTER_COUNT = 4085;
constexpr uint32_t FAT16_CLUSTER_LIMIT = 65525;
constexpr uint32_t DIRECTORY_ENTRY_BYTES = 32;

uint16_t word_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t dword_at(std::span<const uint8_t> b, size_t at) {
  return word_at(b, at) | (uint32_t{word_at(b, at + 2)} << 16);
}
bool power_of_two(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

uint32_t stated_sector_bytes(std::span<const uint8_t> boot) {
  if (boot.size() < 13) return 512;
  const uint32_t bytes = word_at(boot, 0x0B);
  return bytes >= 128 && bytes <= 4096 && power_of_two(bytes) ? bytes : 512;
}

std::optional<FatLayout> read_fat_layout(std::span<const uint8_t> boot, uint32_t device_sector_bytes,
                                         uint32_t device_sectors) {
  if (boot.size() < 512) return std::nullopt;
  FatLayout l;
  l.bytes_per_sector = word_at(boot, 0x0B);
  l.sectors_per_cluster = boot[0x0D];
  l.reserved_sectors = word_at(boot, 0x0E);
  l.fat_count = boot[0x10];
  l.root_entries = word_at(boot, 0x11);
  const uint16_t small_total = word_at(boot, 0x13);
  l.media_descriptor = boot[0x15];
  l.sectors_per_fat = word_at(boot, 0x16);
  l.total_sectors = small_total != 0 ? small_total : dword_at(boot, 0x20);

  if (l.bytes_per_sector != device_sector_bytes || !power_of_two(l.sectors_per_cluster)) return std::nullopt;
  if (l.reserved_sectors == 0 || l.fat_count == 0 || l.root_entries == 0 || l.sectors_per_fat == 0) {
    return std::nullopt;  // a FAT32 boot sector has no fixed root directory and a zero here
  }
  if (l.total_sectors == 0 || l.total_sectors > device_sectors) return std::nullopt;

  l.first_root_sector = l.reserved_sectors + uint32_t{l.fat_count} * l.sectors_per_fat;
  l.root_sectors = (uint32_t{l.root_entries} * DIRECTORY_ENTRY_BYTES + l.bytes_per_sector - 1) / l.bytes_per_sector;
  l.first_data_sector = l.first_root_sector + l.root_sectors;
  if (l.first_data_sector >= l.total_sectors) return std::nullopt;
  l.cluster_count = (l.total_sectors - l.first_data_sector) / l.sectors_per_cluster;
  if (l.cluster_count == 0 || l.cluster_count >= FAT16_CLUSTER_LIMIT) return std::nullopt;
  l.fat16 = l.cluster_count >= FAT16_FIRST_CLUSTER_COUNT;

  // Every cluster must have its entry in the FAT.
  const uint64_t fat_bytes = uint64_t{l.sectors_per_fat} * l.bytes_per_sector;
  const uint64_t needed = l.fat16 ? (uint64_t{l.cluster_count} + 2) * 2 : ((uint64_t{l.cluster_count} + 2) * 3 + 1) / 2;
  if (fat_bytes < needed) return std::nullopt;
  return l;
}

}  // namespace pc
