// The disk under a host directory, as the sectors of its directory drive and as the default
// hard disk. That is the block device holding the directory's file system (the partition's
// device for a partition), opened read-only with O_DIRECT, when the user may read it; else the
// drive's own sector file on that file system (host_sector_file.h). A directory drive shows it
// through the stride view (stride_sectors.h), a hard disk whole.
//
// The sector file is kept in the settings' cache directory (made when missing) when that lies on
// the drive's file system, so it measures the same disk and stays out of the user's files;
// otherwise it is ".kestrelwick-sectors" in the drive's own directory.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/storage/host_directory/sector_file_settings.h"
#include "platform/storage/sector_device.h"

namespace pc {

// The block device of the file system whose st_dev is `device`: /dev/NAME, NAME from
// /sys/dev/block/MAJOR:MINOR. None for a file system without one (tmpfs, overlay, NFS, btrfs).
std::optional<std::string> block_device_of(dev_t device);

// The disk under the directory `directory_fd`, whole. Never fails: when neither the device nor
// a sector file can be had (a read-only directory without one), a device of no sectors that
// answers not_ready.
std::unique_ptr<SectorDevice> open_host_disk(int directory_fd, const SectorFileSettings& settings);

// The stand-in sector file for the disk under `directory_fd` (host_sector_file.h), in the cache
// directory when that lies on the same file system, else in the drive's own directory. Throws
// std::system_error when it can be neither opened nor made.
std::unique_ptr<SectorDevice> open_stand_in_sector_file(int directory_fd, const SectorFileSettings& settings);

// The same disk as a directory drive's sectors: at most 65,535, spread over the whole device.
std::unique_ptr<SectorDevice> open_host_disk_view(int directory_fd, const SectorFileSettings& settings);

}  // namespace pc
