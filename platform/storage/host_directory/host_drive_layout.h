// What DOS functions 36h and 32h tell of a directory drive, whose host file system is far larger
// than 16-bit fields can describe: the cluster size, the free space in clusters, and a drive
// parameter block that describes exactly the drive's sector view.
#pragma once

#include <cstdint>

#include "platform/storage/drive_file_system.h"

namespace pc {

// The largest cluster of DOS's FAT file systems; its bytes still fit the 16 bits that programs
// multiply the sectors per cluster and the bytes per sector into.
inline constexpr uint32_t MAX_CLUSTER_BYTES = 32768;

// The fewest sectors per cluster (a power of two, at most MAX_CLUSTER_BYTES) with which
// `total_bytes` make at most 65,535 clusters: as a FAT volume of that size would be formatted.
uint16_t host_cluster_sectors(uint64_t total_bytes, uint32_t sector_bytes);

// Function 36h's four values for a file system of `total_bytes` with `free_bytes` available:
// whole clusters only, each count at most 65,535, so the bytes they make are never more than
// the file system has free.
FreeSpace host_free_space(uint64_t total_bytes, uint64_t free_bytes, uint32_t sector_bytes);

// A FAT-shaped drive parameter block for a drive of `sectors` (at most 65,535) with clusters of
// `cluster_sectors` where they fit (fewer for a small drive): one boot sector and spare sectors
// so that the clusters end exactly at the last sector, two FATs, a root directory of 512 entries,
// so that ((highest cluster − 1) << log2(sectors per cluster)) + first data sector = `sectors`.
DriveGeometry host_drive_geometry(uint32_t sectors, uint32_t sector_bytes, uint16_t cluster_sectors);

}  // namespace pc
