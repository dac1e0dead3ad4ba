// What functions 36h and 32h report for a host directory drive: free space clamped to 16 bits
// as a true lower bound, and a parameter block that adds up to the drive's sector view.
#include <gtest/gtest.h>

#include "platform/storage/host_directory/host_drive_layout.h"

namespace pc {
namespace {

constexpr uint64_t KB = 1024;
constexpr uint64_t MB = 1024 * KB;
constexpr uint64_t GB = 1024 * MB;

struct SpaceCase {
  uint64_t total_bytes;
  uint64_t free_bytes;
  uint32_t sector_bytes;
  FreeSpace expected;  // sectors per cluster, free clusters, bytes per sector, total clusters
};

TEST(HostDriveLayout, FreeSpaceFitsSixteenBitsAndNeverOverstates) {
  const SpaceCase cases[] = {
      {16 * MB, 200 * KB, 512, {1, 400, 512, 32768}},        // a small file system with 200K free
      {16 * MB, 200 * KB + 511, 512, {1, 400, 512, 32768}},  // part of a cluster is not counted
      {64 * MB, 1 * MB, 512, {4, 512, 512, 32768}},          // 65,536 clusters of 1K would be one too many
      {256 * GB, 80 * GB, 512, {64, 65535, 512, 65535}},     // clusters of 32K, counts capped
      {256 * GB, 80 * GB, 4096, {8, 65535, 4096, 65535}},
      {256 * GB, 100 * KB, 512, {64, 3, 512, 65535}},
      {256 * GB, 0, 512, {64, 0, 512, 65535}},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.total_bytes << " " << c.free_bytes << " " << c.sector_bytes);
    const FreeSpace f = host_free_space(c.total_bytes, c.free_bytes, c.sector_bytes);
    EXPECT_EQ(f.sectors_per_cluster, c.expected.sectors_per_cluster);
    EXPECT_EQ(f.free_clusters, c.expected.free_clusters);
    EXPECT_EQ(f.bytes_per_sector, c.expected.bytes_per_sector);
    EXPECT_EQ(f.total_clusters, c.expected.total_clusters);
    // A program multiplies the cluster's bytes in 16 bits, then by the free clusters.
    const uint32_t cluster_bytes = uint32_t{f.sectors_per_cluster} * f.bytes_per_sector;
    EXPECT_LE(cluster_bytes, 0xFFFFu);
    EXPECT_LE(uint64_t{cluster_bytes} * f.free_clusters, c.free_bytes);
  }
}

struct GeometryCase {
  uint32_t sectors;
  uint32_t sector_bytes;
  uint16_t cluster_sectors;
  uint8_t expected_cluster_sectors;
};

TEST(HostDriveLayout, TheParameterBlockAddsUpToTheSectorView) {
  const GeometryCase cases[] = {
      {720, 512, 2, 2},     {16384, 512, 64, 64},                    // the sector file, on a large file system
      {65529, 512, 64, 64},                                          // a 256 GiB disk through the stride view
      {65535, 512, 1, 1},   {65535, 4096, 8, 8},  {40, 512, 64, 4},  // too small for clusters of 64
      {36, 512, 1, 1},                                               // room for one cluster
      {10, 512, 1, 1},                                               // no room for any
      {0, 512, 1, 1},                                                // no disk at all
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sectors << " " << c.sector_bytes << " " << c.cluster_sectors);
    const DriveGeometry g = host_drive_geometry(c.sectors, c.sector_bytes, c.cluster_sectors);
    EXPECT_EQ(g.bytes_per_sector, c.sector_bytes);
    ASSERT_EQ(g.sectors_per_cluster, c.expected_cluster_sectors);
    int shift = 0;
    while ((1 << shift) < g.sectors_per_cluster) ++shift;
    // The sector count a program computes from the block, in 16 bits.
    EXPECT_EQ(static_cast<uint16_t>(((g.highest_cluster - 1) << shift) + g.first_data_sector), c.sectors);
    EXPECT_EQ(g.first_directory_sector, g.reserved_sectors + g.fat_count * g.sectors_per_fat);
    EXPECT_EQ(g.first_data_sector,
              g.first_directory_sector + (g.root_entries * 32 + c.sector_bytes - 1) / c.sector_bytes);
    // Each FAT has an entry for every cluster up to the highest.
    const uint32_t entries = g.highest_cluster + 1u;
    const uint32_t fat_bytes = g.highest_cluster - 1 < 4085 ? (entries * 3 + 1) / 2 : entries * 2;
    if (g.highest_cluster > 1) {
      EXPECT_GE(uint32_t{g.sectors_per_fat} * c.sector_bytes, fat_bytes);
    }
  }
}

}  // namespace
}  // namespace pc
