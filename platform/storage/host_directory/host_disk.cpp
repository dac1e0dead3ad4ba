#include "platform/storage/host_directory/host_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/storage/host_directory/host_sector_file.h"
#include "platform/storage/sectors/block_device_sectors.h"
#include "platform/storage/sectors/stride_sectors.h"

namespace pc {

namespace {

// A disk that cannot be reached: DOS's "drive not ready" for every read.
class UnavailableSectors : public SectorDevice {
 public:
  uint32_t sector_bytes() const override { return HostSectorFile::SECTOR_BYTES; }
  uint32_t sector_count() const override { return 0; }
  bool read_only() const override { return true; }
  SectorResult read(uint32_t, std::span<uint8_t>) override { return SectorResult::not_ready; }
  SectorResult write(uint32_t, std::span<const uint8_t>) override { return SectorResult::not_ready; }
  std::string source() const override { return "none: no block device readable and no sector file"; }
};

// DEVNAME from the device's uevent file ("vda", "nvme0n1p2", "dm-0").
std::optional<std::string> device_name(dev_t device) {
  const std::string sys =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/uevent";
  std::ifstream uevent(sys);
  for (std::string line; std::getline(uevent, line);) {
    if (line.rfind("DEVNAME=", 0) == 0) return line.substr(8);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> block_device_of(dev_t device) {
  const std::optional<std::string> name = device_name(device);
  if (!name || name->empty() || name->find("..") != std::string::npos) return std::nullopt;
  const std::string path = "/dev/" + *name;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) return std::nullopt;
  return path;
}

namespace {

// The host path of an open directory, for messages and the run's record.
std::string path_of(int directory_fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", directory_fd);
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink(link, error);
  return error ? std::string(".") : path.string();
}

}  // namespace

std::unique_ptr<SectorDevice> open_stand_in_sector_file(int directory_fd, const SectorFileSettings& settings) {
  struct stat drive {};
  if (!settings.cache_directory.empty() && fstat(directory_fd, &drive) == 0) {
    std::error_code ignored;
    std::filesystem::create_directories(settings.cache_directory, ignored);
    const int cache = ::open(settings.cache_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (cache >= 0 && fstat(cache, &st) == 0 && st.st_dev == drive.st_dev) {
      try {
        auto file =
            std::make_unique<HostSectorFile>(cache, HostSectorFile::CACHE_NAME,
                                             settings.cache_directory + "/" + HostSectorFile::CACHE_NAME, settings.mib);
        ::close(cache);
        return file;
      } catch (const std::system_error&) {
        // A cache directory that cannot hold it: the drive's own directory may.
      }
    }
    if (cache >= 0) ::close(cache);
  }
  const std::string directory = path_of(directory_fd);
  return std::make_unique<HostSectorFile>(directory_fd, HostSectorFile::DRIVE_NAME,
                                          (directory == "/" ? "" : directory) + "/" + HostSectorFile::DRIVE_NAME,
                                          settings.mib);
}

std::unique_ptr<SectorDevice> open_host_disk(int directory_fd, const SectorFileSettings& settings) {
  struct stat st {};
  if (fstat(directory_fd, &st) == 0) {
    if (const std::optional<std::string> path = block_device_of(st.st_dev)) {
      try {
        return std::make_unique<BlockDeviceSectors>(*path);
      } catch (const std::system_error&) {
        // Not readable by this user: the sector file stands for the disk.
      }
    }
  }
  try {
    return open_stand_in_sector_file(directory_fd, settings);
  } catch (const std::system_error&) {
    return std::make_unique<UnavailableSectors>();
  }
}

std::unique_ptr<SectorDevice> open_host_disk_view(int directory_fd, const SectorFileSettings& settings) {
  return std::make_unique<StrideSectors>(open_host_disk(directory_fd, settings));
}

}  // namespace pc
