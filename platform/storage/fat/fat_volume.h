// What a mounted FAT file system and its open files share: the device, its layout, the FAT in
// memory, the directories, the clock for time stamps, and the state of every file now open.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/devices/clock.h"
#include "platform/storage/drive_file_system.h"
#include "platform/storage/fat/fat_boot_sector.h"
#include "platform/storage/fat/fat_directory.h"
#include "platform/storage/fat/fat_table.h"
#include "platform/storage/sector_device.h"

namespace pc {

// A directory entry's date and time words.
struct FatStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};
// Gives the time stamp of a file written now: the PC's clock, or a fixed time in tests.
using FatClock = std::function<FatStamp()>;
FatStamp fat_stamp(const DosDate& date, const DosTime& time);

// One file as every handle open on it sees it. Its entry is the directory entry as close will
// write it; the cursor remembers the last cluster found so that sequential access does not walk
// the chain from its start each time.
struct FatFileState {
  FatSlot slot;
  FatEntry entry;
  bool modified = false;  // written since the entry was last written
  bool removed = false;   // deleted or re-created while open: the handle no longer has a file
  uint32_t cursor_index = 0;
  uint32_t cursor_cluster = 0;  // 0: no cursor
};

struct FatVolume {
  FatVolume(std::unique_ptr<SectorDevice> device, const FatLayout& layout, FatTable table, FatClock now)
      : device(std::move(device)), layout(layout), table(std::move(table)), now(std::move(now)) {}
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  // The state shared by the handles of the file at `found`, made from its entry when none is open.
  std::shared_ptr<FatFileState> file_state(const FoundEntry& found);
  // The state of the open file at `slot`, if a handle has it open.
  std::shared_ptr<FatFileState> open_file(FatSlot slot);
  // Without a clock, files are stamped 1 January 1980, 00:00, the first time DOS can tell.
  FatStamp stamp() const { return now ? now() : FatStamp{0x0021, 0}; }

  std::unique_ptr<SectorDevice> device;
  FatLayout layout;
  FatTable table;
  FatDirectories directories{*device, layout, table};
  FatClock now;
  std::map<uint64_t, std::weak_ptr<FatFileState>> open_files;
};

// The critical error of a transfer that failed.
DosStatus write_failure(SectorResult result);
DosStatus read_failure(SectorResult result);

}  // namespace pc
