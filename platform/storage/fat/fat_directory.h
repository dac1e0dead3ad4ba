// Directory entries of a FAT file system and the directories that hold them: the fixed root
// directory after the FATs, and subdirectories, which are cluster chains like files.
//
// Entries of long names (attribute 0Fh) and volume labels are passed over; a first byte of E5h
// marks a deleted entry, 00h the end of the used entries, and 05h stands for a name that really
// begins with the byte E5h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/storage/dos_path.h"
#include "platform/storage/fat/fat_boot_sector.h"
#include "platform/storage/fat/fat_table.h"
#include "platform/storage/sector_device.h"

namespace pc {

namespace fat_attribute {
inline constexpr uint8_t READ_ONLY = 0x01;
inline constexpr uint8_t HIDDEN = 0x02;
inline constexpr uint8_t SYSTEM = 0x04;
inline constexpr uint8_t VOLUME = 0x08;
inline constexpr uint8_t DIRECTORY = 0x10;
inline constexpr uint8_t ARCHIVE = 0x20;
inline constexpr uint8_t LONG_NAME = 0x0F;  // read-only, hidden, system and volume together
}  // namespace fat_attribute

// A name as a directory entry holds it: eight characters and three, padded with blanks.
using FatName = std::array<uint8_t, 11>;
FatName fat_name(const DosName& name);

struct FatEntry {
  FatName name{};
  uint8_t attributes = 0;
  uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint32_t first_cluster = 0;
  uint32_t size = 0;

  bool is_directory() const { return (attributes & fat_attribute::DIRECTORY) != 0; }
};

// Where an entry lives: its sector and its place among the sector's entries.
struct FatSlot {
  uint32_t sector = 0;
  uint32_t index = 0;
  uint64_t key() const { return (uint64_t{sector} << 16) | index; }
};

struct FoundEntry {
  FatSlot slot;
  FatEntry entry;
};

// The root directory is cluster 0, as a ".." entry names it.
inline constexpr uint32_t ROOT_DIRECTORY = 0;

class FatDirectories {
 public:
  FatDirectories(SectorDevice& device, const FatLayout& layout, const FatTable& table)
      : device_(device), layout_(layout), table_(table) {}

  // The entry named `name` in the directory at `directory` (a first cluster, or ROOT_DIRECTORY).
  SectorResult find(uint32_t directory, const FatName& name, std::optional<FoundEntry>& found);
  // The first unused entry of the directory; none when every entry is in use.
  SectorResult find_free(uint32_t directory, std::optional<FatSlot>& slot);

  SectorResult write_entry(FatSlot slot, const FatEntry& entry);
  SectorResult mark_deleted(FatSlot slot);

  // The sectors of a directory in order (a subdirectory's cluster chain, the root's fixed run).
  std::vector<uint32_t> sectors(uint32_t directory) const;

 private:
  SectorResult update(FatSlot slot, const FatEntry* entry);

  SectorDevice& device_;
  const FatLayout& layout_;
  const FatTable& table_;
};

}  // namespace pc
