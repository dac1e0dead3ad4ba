// A DOS drive that is a host directory: DOS files are the host files in that directory and
// below it.
//
// No name a program passes can leave the drive. Paths arrive as DosPathParts, already resolved
// and never above the root; each part is looked up among the entries of its directory and
// opened relative to that directory's descriptor (openat), one directory at a time from the
// drive's root, so nothing of the host's path syntax ever applies. A symbolic link found on the
// way is followed by default: DOS has no call that makes one, so every link in the drive is the
// user's own mapping, as a mount would be. A confined drive (for a directory someone else
// prepared) follows only relative links that stay within it; any other is refused with DOS's
// access denied, so no open, create, truncate or delete reaches a file outside.
//
// Names match as DOS matches them, without regard to case: the host's "readme.txt" is DOS's
// README.TXT. A host name that is no valid 8.3 name is invisible. Where host names differ only
// in case, DOS sees the one that sorts first byte by byte, which is the upper-case name when
// there is one. New files get upper-case names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/storage/drive_file_system.h"
#include "platform/storage/host_directory/sector_file_settings.h"

namespace pc {

class HostDirectoryFileSystem : public DriveFileSystem {
 public:
  // Throws std::system_error when `directory` cannot be opened as a directory.
  enum class Links { followed, confined };

  // `sector_file`: where the stand-in for a disk that cannot be read directly goes (host_disk.h).
  explicit HostDirectoryFileSystem(const std::string& directory, SectorFileSettings sector_file = {},
                                   Links links = Links::followed);
  ~HostDirectoryFileSystem() override;
  HostDirectoryFileSystem(const HostDirectoryFileSystem&) = delete;
  HostDirectoryFileSystem& operator=(const HostDirectoryFileSystem&) = delete;

  DosStatus create(const DosPathParts& path, uint8_t attributes, std::unique_ptr<DriveFile>& file) override;
  DosStatus open(const DosPathParts& path, OpenMode mode, std::unique_ptr<DriveFile>& file) override;
  // A file the host marks read-only (no write permission for its owner) is refused, as DOS
  // refuses to delete a file with the read-only attribute.
  DosStatus remove(const DosPathParts& path) override;
  bool is_directory(const DosPathParts& path) override;
  // The drive's directory as it was opened, made absolute, then each part's host entry.
  std::optional<std::string> host_path(const DosPathParts& path) override;

  // The host file system's space, in clusters of the size a FAT volume of its size would have,
  // clamped to what 16 bits hold (host_drive_layout.h).
  FreeSpace free_space() override;
  // Describes exactly sectors(): the disk under the directory as the stride view shows it.
  DriveGeometry geometry() override;
  // The disk under the directory (host_disk.h), opened at the first call.
  SectorDevice& sectors() override;
  std::string setup_note() const override { return sectors_ ? sectors_->setup_note() : std::string(); }

 private:
  int root_fd_;
  std::string root_path_;  // absolute, links resolved
  bool confined_;
  SectorFileSettings sector_file_;
  std::unique_ptr<SectorDevice> sectors_;
};

}  // namespace pc
