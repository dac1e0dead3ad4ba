// What stands behind a drive letter and a hard disk: the descriptions the configuration fills
// and `configured_drives` opens.
#pragma once

#include <string>

namespace pc {

// What stands behind a drive letter.
struct DriveBacking {
  enum class Kind { directory, image, device };
  Kind kind = Kind::directory;
  std::string path;
  bool read_only = false;  // an image given with ",readonly"; a device always is
  bool confined = false;   // a directory given with ",confined": no link leads out of it
  friend bool operator==(const DriveBacking&, const DriveBacking&) = default;
};

// What stands behind a hard disk of the fixed-disk BIOS.
struct HardDiskBacking {
  enum class Kind { disk_under_current_directory, image, device };
  Kind kind = Kind::disk_under_current_directory;
  std::string path;
  friend bool operator==(const HardDiskBacking&, const HardDiskBacking&) = default;
};

inline constexpr int DRIVE_LETTERS = 26;
inline constexpr int HARD_DISKS = 2;
inline constexpr int DRIVE_C = 2;

}  // namespace pc
