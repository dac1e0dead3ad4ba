#include "platform/disk/host_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <system_error>

#include "platform/disk/block_device_sectors.h"
#include "platform/disk/host_sector_file.h"
#include "platform/disk/stride_sectors.h"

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

std::unique_ptr<SectorDevice> open_host_disk(int directory_fd) {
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
    return std::make_unique<HostSectorFile>(directory_fd);
  } catch (const std::system_error&) {
    return std::make_unique<UnavailableSectors>();
  }
}

std::unique_ptr<SectorDevice> open_host_disk_view(int directory_fd) {
  return std::make_unique<StrideSectors>(open_host_disk(directory_fd));
}

}  // namespace pc
