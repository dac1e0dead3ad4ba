// Where a FAT12 or FAT16 file system keeps its parts, from the BIOS parameter block of its boot
// sector: reserved sectors, the FATs, the fixed root directory, then the clusters of the data area.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pc {

struct FatLayout {
  uint16_t bytes_per_sector = 512;
  uint8_t sectors_per_cluster = 1;
  uint16_t reserved_sectors = 1;
  uint8_t fat_count = 2;
  uint16_t root_entries = 224;
  uint32_t total_sectors = 0;
  uint8_t media_descriptor = 0xF8;
  uint16_t sectors_per_fat = 0;
  // Derived from the fields above.
  uint32_t first_root_sector = 0;
  uint32_t root_sectors = 0;
  uint32_t first_data_sector = 0;
  uint32_t cluster_count = 0;  // clusters 2 .. cluster_count + 1
  bool fat16 = false;          // else FAT12; decided by the cluster count, as DOS decides it

  uint32_t highest_cluster() const { return cluster_count + 1; }
  uint32_t cluster_bytes() const { return uint32_t{sectors_per_cluster} * bytes_per_sector; }
  uint32_t cluster_sector(uint32_t cluster) const { return first_data_sector + (cluster - 2) * sectors_per_cluster; }
};

// The bytes per sector that a boot sector states (`boot` holds at least its first 13 bytes), or
// 512 when it states no power of two from 128 to 4096, as on a disk that holds no FAT file system.
uint32_t stated_sector_bytes(std::span<const uint8_t> boot);

// The layout of the file system whose boot sector is `boot`, on a device of `device_sectors`
// sectors of `device_sector_bytes`; none when the boot sector describes no FAT12 or FAT16 file
// system that fits the device (FAT32 included).
std::optional<FatLayout> read_fat_layout(std::span<const uint8_t> boot, uint32_t device_sector_bytes,
                                         uint32_t device_sectors);

}  // namespace pc
