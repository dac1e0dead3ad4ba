// The paths that write an image's FAT and directories, each against the raw image, mtools and
// fsck.fat: a FAT12 entry split over two sectors, a file cut to nothing, and directory slots used
// again after deletes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/storage/fat/fat_file_system.h"
#include "tests/support/disk_images.h"

namespace {

using pc::DosStatus;
using pc::DriveFile;
using pc::OpenMode;
using pc::SeekOrigin;
using test::create_file;
using test::dos_parts;
using test::FatImage;
using test::open_file;

// The image's FAT as its boot sector lays it out, read from the file itself.
struct RawFat {
  std::vector<uint8_t> disk;
  uint32_t bytes_per_sector, cluster_bytes, fat_start, fat_bytes;

  explicit RawFat(const FatImage& image) : disk(test::read_bytes(image.image())) {
    bytes_per_sector = disk[0x0B] | disk[0x0C] << 8;
    cluster_bytes = bytes_per_sector * disk[0x0D];
    fat_start = (disk[0x0E] | disk[0x0F] << 8) * bytes_per_sector;
    fat_bytes = (disk[0x16] | disk[0x17] << 8) * bytes_per_sector;
  }
  // The 12-bit entry of `cluster` in FAT copy `copy` (0 or 1).
  uint16_t entry(int copy, uint32_t cluster) const {
    const uint32_t at = fat_start + static_cast<uint32_t>(copy) * fat_bytes + cluster * 3 / 2;
    const uint16_t pair = static_cast<uint16_t>(disk[at] | disk[at + 1] << 8);
    return cluster % 2 == 0 ? pair & 0x0FFF : pair >> 4;
  }
};

// A FAT12 entry at an odd cluster whose 12 bits start in the last byte of one FAT sector and end
// in the first of the next, changed alone (a file's only cluster, then linked on, then freed):
// each change reaches both halves in both FATs.
TEST(FatWritePaths, AFat12EntrySplitOverTwoSectorsIsWrittenWhole) {
  const struct {
    const char* mkfs;
    uint32_t cluster;
  } cases[] = {{"360", 341}, {"1200", 682}, {"1200", 1365}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mkfs) + " cluster " + std::to_string(c.cluster));
    const FatImage image(c.mkfs);
    const uint32_t cluster_bytes = RawFat(image).cluster_bytes;
    ASSERT_EQ(c.cluster * 3 / 2 % RawFat(image).bytes_per_sector, RawFat(image).bytes_per_sector - 1);
    // Clusters 2 to cluster - 1 taken by a file of mtools', so ours gets `cluster` next.
    image.mtools_write("FILLER.BIN", test::pattern((c.cluster - 2) * cluster_bytes, 1));
    ASSERT_EQ(RawFat(image).entry(0, c.cluster - 1), 0xFFF);
    ASSERT_EQ(RawFat(image).entry(0, c.cluster), 0);

    std::vector<uint8_t> data = test::pattern(cluster_bytes, 2);
    {
      auto fs = image.mount();
      auto file = create_file(*fs, "SPLIT.BIN");
      EXPECT_EQ(test::write_in_pieces(*file, data, 512), data.size());
      EXPECT_TRUE(file->close().ok());
    }
    for (int copy : {0, 1}) EXPECT_EQ(RawFat(image).entry(copy, c.cluster), 0xFFF) << "copy " << copy;
    {
      auto fs = image.mount();
      auto file = open_file(*fs, "SPLIT.BIN", OpenMode::read_write);
      uint32_t position = 0;
      ASSERT_TRUE(file->seek(0, SeekOrigin::end, position).ok());
      const std::vector<uint8_t> more = test::pattern(10, 3);
      EXPECT_EQ(test::write_in_pieces(*file, more, 10), more.size());
      data.insert(data.end(), more.begin(), more.end());
      EXPECT_TRUE(file->close().ok());
    }
    for (int copy : {0, 1}) {
      EXPECT_EQ(RawFat(image).entry(copy, c.cluster), c.cluster + 1) << "copy " << copy;
      EXPECT_EQ(RawFat(image).entry(copy, c.cluster + 1), 0xFFF) << "copy " << copy;
    }
    EXPECT_EQ(image.mtools_read("SPLIT.BIN"), data);
    EXPECT_EQ(image.fsck_problems(), "");
    EXPECT_TRUE(image.mount()->remove(dos_parts("SPLIT.BIN")).ok());
    for (int copy : {0, 1}) EXPECT_EQ(RawFat(image).entry(copy, c.cluster), 0) << "copy " << copy;
    EXPECT_EQ(image.fsck_problems(), "");
  }
}

// A write of 0 bytes at offset 0 cuts a file to nothing: its chain is freed and its directory
// entry holds no first cluster, so a file written next has clusters of its own, and the empty
// file grows into new ones.
TEST(FatWritePaths, CuttingAFileToNothingFreesItsChain) {
  const FatImage image("360");
  const std::vector<uint8_t> other = test::pattern(3000, 5);
  const std::vector<uint8_t> again = test::pattern(1500, 6);
  {
    auto fs = image.mount();
    auto file = create_file(*fs, "CUT.BIN");
    EXPECT_EQ(test::write_in_pieces(*file, test::pattern(5000, 4), 4096), 5000u);
    EXPECT_TRUE(file->close().ok());
    EXPECT_EQ(fs->free_space().free_clusters, 354 - 5);

    file = open_file(*fs, "CUT.BIN", OpenMode::read_write);
    uint16_t done = 0;
    EXPECT_TRUE(file->write({}, done).ok());
    EXPECT_TRUE(file->close().ok());
    EXPECT_EQ(fs->free_space().free_clusters, 354);

    auto next = create_file(*fs, "OTHER.BIN");
    EXPECT_EQ(test::write_in_pieces(*next, other, 4096), other.size());
    EXPECT_TRUE(next->close().ok());
    EXPECT_EQ(test::read_in_pieces(*open_file(*fs, "CUT.BIN", OpenMode::read), 512), std::vector<uint8_t>{});
  }
  // The directory entry's first cluster (offset 1Ah) of the cut file is 0.
  const RawFat raw(image);
  const uint32_t root = raw.fat_start + 2 * raw.fat_bytes;
  ASSERT_EQ(std::string(raw.disk.begin() + root, raw.disk.begin() + root + 11), "CUT     BIN");
  EXPECT_EQ(raw.disk[root + 0x1A] | raw.disk[root + 0x1B] << 8, 0);
  EXPECT_EQ(image.fsck_problems(), "");
  {
    auto fs = image.mount();
    auto file = open_file(*fs, "CUT.BIN", OpenMode::read_write);
    EXPECT_EQ(test::write_in_pieces(*file, again, 512), again.size());
    EXPECT_TRUE(file->close().ok());
    EXPECT_EQ(fs->free_space().free_clusters, 354 - 3 - 2);
  }
  EXPECT_EQ(image.mtools_read("CUT.BIN"), again);
  EXPECT_EQ(image.mtools_read("OTHER.BIN"), other);
  EXPECT_EQ(image.fsck_problems(), "");
}

// The root of a 360K diskette holds 112 entries; 200 files made and deleted one after another
// leave it whole and empty, and it then takes 112 files and refuses the 113th.
TEST(FatWritePaths, DeletedDirectorySlotsAreUsedAgain) {
  const FatImage image("360");
  {
    auto fs = image.mount();
    for (int i = 0; i < 200; ++i) {
      const std::string name = "T" + std::to_string(i) + ".TMP";
      auto file = create_file(*fs, name);
      ASSERT_TRUE(file) << i;
      EXPECT_EQ(test::write_in_pieces(*file, test::pattern(100, static_cast<uint32_t>(i)), 100), 100u);
      EXPECT_TRUE(file->close().ok());
      ASSERT_TRUE(fs->remove(dos_parts(name)).ok()) << i;
    }
    EXPECT_EQ(fs->free_space().free_clusters, 354);
  }
  EXPECT_EQ(image.mtools("mdir", "-b ::").output, "");
  EXPECT_EQ(image.fsck_problems(), "");
  {
    auto fs = image.mount();
    for (int i = 0; i < 112; ++i) {
      auto file = create_file(*fs, "F" + std::to_string(i));
      ASSERT_TRUE(file) << i;
      EXPECT_TRUE(file->close().ok());
    }
    std::unique_ptr<DriveFile> file;
    const DosStatus full = fs->create(dos_parts("F112"), 0, file);
    EXPECT_EQ(full.error, pc::dos_error::ACCESS_DENIED);
    EXPECT_FALSE(full.critical);
  }
  EXPECT_EQ(image.fsck_problems(), "");
  const std::string listing = image.mtools("mdir", "-b ::").output;
  EXPECT_NE(listing.find("F111"), std::string::npos) << listing;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 112);
}

}  // namespace
