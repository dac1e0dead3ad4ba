// The disk under a host directory, as the sectors of its directory drive and as the default
// hard disk. That is the block device holding the directory's file system (the partition's
// device for a partition), opened read-only with O_DIRECT, when the user may read it; else the
// drive's own sector file on that file system (host_sector_file.h). A directory drive shows it
// through the stride view (stride_sectors.h), a hard disk whole.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/disk/sector_device.h"

namespace pc {

// The block device of the file system whose st_dev is `device`: /dev/NAME, NAME from
// /sys/dev/block/MAJOR:MINOR. None for a file system without one (tmpfs, overlay, NFS, btrfs).
std::optional<std::string> block_device_of(dev_t device);

// The disk under the directory `directory_fd`, whole. Never fails: when neither the device nor
// a sector file can be had (a read-only directory without one), a device of no sectors that
// answers not_ready.
std::unique_ptr<SectorDevice> open_host_disk(int directory_fd);

// The same disk as a directory drive's sectors: at most 65,535, spread over the whole device.
std::unique_ptr<SectorDevice> open_host_disk_view(int directory_fd);

}  // namespace pc
