// The drives and hard disks that the configuration names, opened: each drive letter's file
// system over a host directory, a disk image or a block device, and each hard disk over an image
// or a block device. What cannot be opened is a DriveOpenError naming the setting.
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/devices/clock.h"
#include "platform/storage/drive_file_system.h"
#include "platform/storage/drives/drive_backing.h"
#include "platform/storage/hard_disk.h"
#include "platform/storage/host_directory/sector_file_settings.h"

namespace pc {

// A drive or hard disk that cannot be opened, in words that name its setting; the machine that
// opens them reports it as an error of the configuration.
struct DriveOpenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `number`: 0 = A:. The clock stamps the files an image drive writes.
// `sector_file`: where a directory drive's disk gets its stand-in when it cannot be read directly.
std::unique_ptr<DriveFileSystem> open_drive(int number, const DriveBacking& backing, Clock& clock,
                                            const SectorFileSettings& sector_file = {});

// `index`: 0 = hard disk 1. An image or a device; the disk under the current directory is the
// host's or the virtual PC's own (host_hard_disk, virtual_hard_disk).
std::unique_ptr<HardDisk> open_hard_disk(int index, const HardDiskBacking& backing);

// The disk that holds the current directory, on the host.
std::unique_ptr<HardDisk> host_hard_disk(const SectorFileSettings& sector_file);

}  // namespace pc
