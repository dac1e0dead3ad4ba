#include "platform/storage/host_directory/host_drive_layout.h"

#include <algorithm>

namespace pc {

namespace {

constexpr uint64_t MAX_CLUSTERS = 65535;
constexpr uint16_t ROOT_ENTRIES = 512;
constexpr uint32_t DIRECTORY_ENTRY_BYTES = 32;
constexpr uint8_t FAT_COUNT = 2;
// DOS tells FAT12 from FAT16 by the number of clusters.
constexpr uint32_t FAT12_CLUSTERS = 4085;

uint16_t clamp16(uint64_t n) { return static_cast<uint16_t>(std::min<uint64_t>(n, MAX_CLUSTERS)); }

uint32_t fat_sectors(uint32_t clusters, uint32_t sector_bytes) {
  const uint32_t entries = clusters + 2;
  const uint32_t bytes = clusters < FAT12_CLUSTERS ? (entries * 3 + 1) / 2 : entries * 2;
  return (bytes + sector_bytes - 1) / sector_bytes;
}

}  // namespace

uint16_t host_cluster_sectors(uint64_t total_bytes, uint32_t sector_bytes) {
  const uint32_t most = std::max<uint32_t>(1, MAX_CLUSTER_BYTES / sector_bytes);
  uint32_t sectors = 1;
  while (sectors < most && total_bytes / (uint64_t{sectors} * sector_bytes) > MAX_CLUSTERS) sectors *= 2;
  return static_cast<uint16_t>(sectors);
}

FreeSpace host_free_space(uint64_t total_bytes, uint64_t free_bytes, uint32_t sector_bytes) {
  const uint16_t sectors = host_cluster_sectors(total_bytes, sector_bytes);
  const uint64_t cluster_bytes = uint64_t{sectors} * sector_bytes;
  return {sectors, clamp16(free_bytes / cluster_bytes), static_cast<uint16_t>(sector_bytes),
          clamp16(total_bytes / cluster_bytes)};
}

DriveGeometry host_drive_geometry(uint32_t sectors, uint32_t sector_bytes, uint16_t cluster_sectors) {
  DriveGeometry g;
  g.bytes_per_sector = static_cast<uint16_t>(sector_bytes);
  g.fat_count = FAT_COUNT;
  g.root_entries = ROOT_ENTRIES;
  const uint32_t root_sectors = (ROOT_ENTRIES * DIRECTORY_ENTRY_BYTES + sector_bytes - 1) / sector_bytes;
  for (uint32_t per_cluster = cluster_sectors; per_cluster >= 1; per_cluster /= 2) {
    if (sectors < 1 + root_sectors + per_cluster) continue;
    const uint32_t fat = fat_sectors((sectors - 1 - root_sectors) / per_cluster, sector_bytes);
    const uint32_t layout = 1 + FAT_COUNT * fat + root_sectors;
    if (sectors < layout + per_cluster) continue;
    const uint32_t spare = (sectors - layout) % per_cluster;
    g.sectors_per_cluster = static_cast<uint8_t>(per_cluster);
    g.reserved_sectors = static_cast<uint16_t>(1 + spare);
    g.sectors_per_fat = static_cast<uint16_t>(fat);
    g.first_directory_sector = static_cast<uint16_t>(g.reserved_sectors + FAT_COUNT * fat);
    g.first_data_sector = static_cast<uint16_t>(layout + spare);
    g.highest_cluster = static_cast<uint16_t>((sectors - g.first_data_sector) / per_cluster + 1);
    return g;
  }
  // Too small for a file system: every sector is reserved and there are no clusters.
  g.sectors_per_cluster = 1;
  g.reserved_sectors = static_cast<uint16_t>(sectors);
  g.root_entries = 0;
  g.sectors_per_fat = 0;
  g.first_directory_sector = static_cast<uint16_t>(sectors);
  g.first_data_sector = static_cast<uint16_t>(sectors);
  g.highest_cluster = 1;
  return g;
}

}  // namespace pc
