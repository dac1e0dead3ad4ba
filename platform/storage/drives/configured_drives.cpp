#include "platform/storage/drives/configured_drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/storage/fat/fat_file_system.h"
#include "platform/storage/host_directory/host_directory_file_system.h"
#include "platform/storage/host_directory/host_disk.h"
#include "platform/storage/sectors/block_device_sectors.h"
#include "platform/storage/sectors/image_sectors.h"

namespace pc {

namespace {

std::string drive_setting(int number) { return std::string("drive_") + static_cast<char>('a' + number); }
std::string hard_disk_setting(int index) { return "hard_disk_" + std::to_string(index + 1); }

DriveOpenError cannot_open(const std::string& setting, const std::string& path, const std::string& why) {
  return DriveOpenError("setting '" + setting + "': cannot open '" + path + "': " + why);
}

std::unique_ptr<SectorDevice> open_sectors(const std::string& setting, const std::string& path, bool read_only) {
  std::string error;
  std::unique_ptr<ImageSectors> sectors = ImageSectors::open(path, read_only, error);
  if (!sectors) {
    // The image's own words begin with its path, which the refusal names already.
    const std::string named = path + ": ";
    if (error.starts_with(named)) error.erase(0, named.size());
    throw cannot_open(setting, path, error);
  }
  return sectors;
}

}  // namespace

std::unique_ptr<DriveFileSystem> open_drive(int number, const DriveBacking& backing, Clock& clock,
                                            const SectorFileSettings& sector_file) {
  const std::string setting = drive_setting(number);
  if (backing.kind == DriveBacking::Kind::directory) {
    try {
      return std::make_unique<HostDirectoryFileSystem>(
          backing.path, sector_file,
          backing.confined ? HostDirectoryFileSystem::Links::confined : HostDirectoryFileSystem::Links::followed);
    } catch (const std::system_error& e) {
      throw cannot_open(setting, backing.path, e.code().message());
    }
  }
  std::string error;
  auto file_system = FatFileSystem::mount(
      open_sectors(setting, backing.path, backing.read_only),
      [&clock] {
        const auto [date, time] = clock.file_stamp();
        return fat_stamp(date, time);
      },
      error);
  if (!file_system) throw cannot_open(setting, backing.path, error);
  return file_system;
}

std::unique_ptr<HardDisk> open_hard_disk(int index, const HardDiskBacking& backing) {
  const std::string setting = hard_disk_setting(index);
  if (backing.kind == HardDiskBacking::Kind::device) {
    try {
      return std::make_unique<SectorHardDisk>(std::make_unique<BlockDeviceSectors>(backing.path));
    } catch (const std::system_error& e) {
      throw cannot_open(setting, backing.path, e.code().message());
    }
  }
  return std::make_unique<SectorHardDisk>(open_sectors(setting, backing.path, true));
}

namespace {

// The disk under the current directory, found when a program first asks the BIOS about it: most
// programs never do, and finding it may mean making a sector file of its own.
class DiskUnderCurrentDirectory : public HardDisk {
 public:
  explicit DiskUnderCurrentDirectory(SectorFileSettings sector_file) : sector_file_(std::move(sector_file)) {}

  DiskGeometry geometry() const override { return disk().geometry(); }
  SectorResult seek(uint16_t cylinder) override { return disk().seek(cylinder); }
  std::string source() const override { return disk().source(); }
  std::string setup_note() const override { return disk_ ? disk_->setup_note() : std::string(); }

 private:
  HardDisk& disk() const {
    if (!disk_) {
      const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directory < 0) throw std::system_error(errno, std::generic_category(), "the current directory");
      std::unique_ptr<SectorDevice> device = open_host_disk(directory, sector_file_);
      ::close(directory);
      disk_ = std::make_unique<SectorHardDisk>(std::move(device));
    }
    return *disk_;
  }

  SectorFileSettings sector_file_;
  mutable std::unique_ptr<HardDisk> disk_;
};

}  // namespace

std::unique_ptr<HardDisk> host_hard_disk(const SectorFileSettings& sector_file) {
  return std::make_unique<DiskUnderCurrentDirectory>(sector_file);
}

}  // namespace pc
