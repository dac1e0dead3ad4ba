// The settings of the stand-in file for a disk that cannot be read directly (host_sector_file.h).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct SectorFileSettings {
  uint32_t mib = 1024;  // its size, where the file system has room
  // Where it is kept when that lies on the drive's file system: the user's cache directory
  // ($XDG_CACHE_HOME/kestrelwick, else ~/.cache/kestrelwick), from the environment. Empty, or
  // on another file system: beside the drive's files.
  std::string cache_directory;
};

inline constexpr uint32_t SECTOR_FILE_MAX_MIB = 64 * 1024;

}  // namespace pc
