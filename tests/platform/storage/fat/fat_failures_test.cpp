#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/fat/fat_file_system.h"
#include "platform/storage/sectors/memory_sectors.h"
#include "tests/support/disk_images.h"

namespace {

using pc::SectorResult;

// A disk whose writes fail from the `fail_at`-th on (counted from 0), until it is healed.
class FailingSectors : public pc::MemorySectors {
 public:
  FailingSectors(std::vector<uint8_t> bytes, int fail_at) : MemorySectors(std::move(bytes)), fail_at_(fail_at) {}
  SectorResult write(uint32_t first, std::span<const uint8_t> in) override {
    const int index = writes_++;
    if (!healed_ && fail_at_ >= 0 && index >= fail_at_) return SectorResult::io_error;
    return MemorySectors::write(first, in);
  }
  void heal() { healed_ = true; }
  int writes() const { return writes_; }

 private:
  int fail_at_;
  int writes_ = 0;
  bool healed_ = false;
};

// A program's work on the disk: a file created, written and closed, a subdirectory's file, an old
// file removed, another file emptied by creating it anew. `step` is told of every answer.
void work(pc::FatFileSystem& fs, const std::function<void(const pc::DosStatus&)>& step) {
  std::unique_ptr<pc::DriveFile> a;
  step(fs.create(test::dos_parts("A.DAT"), 0, a));
  if (a) {
    const std::vector<uint8_t> data = test::pattern(3000, 1);
    for (size_t at = 0; at < data.size(); at += 1000) {
      uint16_t done = 0;
      step(a->write({data.data() + at, 1000}, done));
    }
    step(a->close());
  }
  std::unique_ptr<pc::DriveFile> inner;
  step(fs.create(test::dos_parts("SUB\\INNER.DAT"), 0, inner));
  if (inner) {
    uint16_t done = 0;
    step(inner->write(test::pattern(1500, 2), done));
    step(inner->close());  // a close the disk fails is tried again when the handle is dropped
  }
  step(fs.remove(test::dos_parts("OLD.DAT")));
  std::unique_ptr<pc::DriveFile> renewed;
  step(fs.create(test::dos_parts("KEEP.DAT"), 0, renewed));
}

TEST(FatFileSystemFailures, AWriteTheDiskFailsAtAnyPointLeavesAWholeFileSystem) {
  const test::FatImage image("360");
  ASSERT_EQ(image.mtools("mmd", "::SUB").status, 0);
  image.mtools_write("OLD.DAT", test::pattern(5000, 3));
  image.mtools_write("KEEP.DAT", test::pattern(4000, 4));
  const std::vector<uint8_t> formatted = test::read_bytes(image.image());
  const auto mount = [](std::unique_ptr<FailingSectors> disk) {
    std::string error;
    auto fs = pc::FatFileSystem::mount(std::move(disk), {}, error);
    EXPECT_TRUE(fs) << error;
    return fs;
  };

  auto counting = std::make_unique<FailingSectors>(formatted, -1);
  FailingSectors* counter = counting.get();
  auto counted = mount(std::move(counting));
  work(*counted, [](const pc::DosStatus& s) { EXPECT_TRUE(s.ok()); });
  const int writes = counter->writes();
  ASSERT_GT(writes, 10);

  for (int fail_at = 0; fail_at < writes; ++fail_at) {
    SCOPED_TRACE("the write that fails: " + std::to_string(fail_at));
    auto disk = std::make_unique<FailingSectors>(formatted, fail_at);
    FailingSectors* device = disk.get();
    {
      auto fs = mount(std::move(disk));
      bool failed = false;
      work(*fs, [&](const pc::DosStatus& s) {
        if (s.ok()) return;
        EXPECT_EQ(s.critical, pc::CriticalError::write_fault);
        failed = true;
        device->heal();  // the disk works again for the rest of the program
      });
      EXPECT_TRUE(failed);
      // What the program does after the failure finds the file system whole as well.
      std::unique_ptr<pc::DriveFile> after;
      ASSERT_TRUE(fs->create(test::dos_parts("AFTER.DAT"), 0, after).ok());
      uint16_t done = 0;
      EXPECT_TRUE(after->write(test::pattern(2500, 5), done).ok());
      EXPECT_TRUE(after->close().ok());
      // The handles the work left open were closed (dropped) as it ended.
      test::write_bytes(image.image(), device->bytes());
    }
    EXPECT_EQ(image.fsck_problems(), "");
    EXPECT_EQ(image.mtools_read("AFTER.DAT"), test::pattern(2500, 5));
  }
}

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
void put_word(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(FatFileSystemFailures, ADamagedDiskIsReadWithoutHarm) {
  // A FAT16 image: 16-bit FAT entries and directory entries at fixed places are easy to damage.
  const test::FatImage image("-F 16 16384");
  image.mtools_write("LOOP.BIN", test::pattern(3 * 2048, 1));
  image.mtools_write("WILD.BIN", test::pattern(100, 2));
  std::vector<uint8_t> bytes = test::read_bytes(image.image());
  const size_t fat = size_t{word_at(bytes, 0x0E)} * 512;
  const size_t root = fat + size_t{bytes[0x10]} * word_at(bytes, 0x16) * 512;
  const uint16_t loop_first = word_at(bytes, root + 26);
  put_word(bytes, fat + 2 * loop_first, loop_first);  // the chain leads back to its start forever
  put_word(bytes, root + 32 + 26, 0xFFF0);            // a first cluster beyond the disk

  std::string error;
  auto fs = pc::FatFileSystem::mount(std::make_unique<pc::MemorySectors>(bytes), {}, error);
  ASSERT_TRUE(fs) << error;
  std::unique_ptr<pc::DriveFile> file;
  ASSERT_TRUE(fs->open(test::dos_parts("LOOP.BIN"), pc::OpenMode::read_write, file).ok());
  std::vector<uint8_t> buffer(8192);
  uint16_t done = 0;
  EXPECT_TRUE(file->read(buffer, done).ok());
  EXPECT_EQ(done, 3 * 2048);
  EXPECT_TRUE(file->write(test::pattern(5000, 3), done).ok());
  EXPECT_TRUE(file->close().ok());
  EXPECT_TRUE(fs->remove(test::dos_parts("LOOP.BIN")).ok());

  ASSERT_TRUE(fs->open(test::dos_parts("WILD.BIN"), pc::OpenMode::read, file).ok());
  EXPECT_EQ(file->read(buffer, done).critical, pc::CriticalError::sector_not_found);
  EXPECT_TRUE(fs->remove(test::dos_parts("WILD.BIN")).ok());

  // Boot sectors that describe no file system on this disk are refused at mounting.
  std::vector<uint8_t> wrong = bytes;
  put_word(wrong, 0x13, 0xFFFF);  // more sectors than the disk has
  EXPECT_FALSE(pc::FatFileSystem::mount(std::make_unique<pc::MemorySectors>(wrong), {}, error));
  wrong = bytes;
  wrong[0x0D] = 3;  // sectors per cluster: no power of two
  EXPECT_FALSE(pc::FatFileSystem::mount(std::make_unique<pc::MemorySectors>(wrong), {}, error));
  EXPECT_FALSE(
      pc::FatFileSystem::mount(std::make_unique<pc::MemorySectors>(std::vector<uint8_t>(bytes.size())), {}, error));
}

}  // namespace
