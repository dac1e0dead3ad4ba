// A drive whose files live in a FAT12 or FAT16 file system on a sector device: a diskette or
// hard-disk image, or a block device. It reads and writes what `mkfs.fat`, DOS and other FAT
// tools make: both FATs kept alike, the fixed root directory, subdirectories, 8.3 names (long
// names are passed over and never made).
//
// A device that refuses a write (read-only, or failing) makes the operation answer with a
// critical error, and the file system stays whole. Nothing on the disk ever points at what is
// not there yet: a file grows data first, then the FAT that links the data in, then (at close)
// the directory entry; a file shrinks or goes entry first, then the FAT that frees its clusters.
#pragma once

#include <memory>
#include <string>

#include "platform/storage/drive_file_system.h"
#include "platform/storage/fat/fat_volume.h"

namespace pc {

class FatFileSystem : public DriveFileSystem {
 public:
  // None when the device holds no FAT12 or FAT16 file system, or cannot be read; `error` says which.
  static std::unique_ptr<FatFileSystem> mount(std::unique_ptr<SectorDevice> device, FatClock now, std::string& error);

  DosStatus create(const DosPathParts& path, uint8_t attributes, std::unique_ptr<DriveFile>& file) override;
  DosStatus open(const DosPathParts& path, OpenMode mode, std::unique_ptr<DriveFile>& file) override;
  DosStatus remove(const DosPathParts& path) override;
  bool is_directory(const DosPathParts& path) override;

  FreeSpace free_space() override;
  DriveGeometry geometry() override;
  SectorDevice& sectors() override { return *volume_->device; }

 private:
  explicit FatFileSystem(std::shared_ptr<FatVolume> volume) : volume_(std::move(volume)) {}
  // The first cluster of the directory that the path's first `count` parts name.
  DosStatus walk(const DosPathParts& path, size_t count, uint32_t& directory);
  // The path's last part in its directory (found stays empty when there is none).
  DosStatus look_up(const DosPathParts& path, uint32_t& directory, std::optional<FoundEntry>& found);
  // An unused entry in `directory`, adding a cluster to a subdirectory that has none.
  DosStatus free_slot(uint32_t directory, FatSlot& slot);

  std::shared_ptr<FatVolume> volume_;  // shared with the open files, which may outlive the drive
};

}  // namespace pc
