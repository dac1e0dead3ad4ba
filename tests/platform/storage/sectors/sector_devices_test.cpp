#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "platform/storage/sectors/image_sectors.h"
#include "platform/storage/sectors/memory_sectors.h"
#include "tests/support/disk_images.h"

namespace {

using pc::SectorResult;

TEST(MemorySectors, TransfersWholeSectorsInsideTheDiskOnly) {
  pc::MemorySectors disk(std::vector<uint8_t>(4 * 512 + 100), 512);  // the 100 bytes are no sector
  EXPECT_EQ(disk.sector_count(), 4u);
  const std::vector<uint8_t> data = test::pattern(1024, 1);
  EXPECT_EQ(disk.write(2, data), SectorResult::ok);
  std::vector<uint8_t> back(1024);
  EXPECT_EQ(disk.read(2, back), SectorResult::ok);
  EXPECT_EQ(back, data);
  EXPECT_EQ(disk.read(3, back), SectorResult::sector_not_found);
  EXPECT_EQ(disk.read(UINT32_MAX, std::span(back).first(512)), SectorResult::sector_not_found);
  EXPECT_EQ(disk.read(0, std::span(back).first(100)), SectorResult::io_error);

  pc::MemorySectors locked(disk.bytes(), 512, true);
  EXPECT_EQ(locked.write(0, std::span(data).first(512)), SectorResult::write_protected);
  EXPECT_EQ(locked.bytes(), disk.bytes());
}

TEST(ImageSectors, TakesTheSectorSizeFromTheBootSectorAndReadsWhatWasWritten) {
  struct Case {
    const char* mkfs_options;
    uint32_t sector_bytes;
    uint32_t sectors;
  };
  for (const Case& c : {Case{"360", 512, 720}, Case{"-S 1024 1440", 1024, 1440}}) {
    const test::FatImage image(c.mkfs_options);
    std::string error;
    auto disk = pc::ImageSectors::open(image.image().string(), false, error);
    ASSERT_TRUE(disk) << error;
    EXPECT_EQ(disk->sector_bytes(), c.sector_bytes);
    EXPECT_EQ(disk->sector_count(), c.sectors);
    EXPECT_FALSE(disk->read_only());
    const pc::MemorySectors in_memory = pc::MemorySectors::image(test::read_bytes(image.image()));
    EXPECT_EQ(in_memory.sector_bytes(), c.sector_bytes);
    EXPECT_EQ(in_memory.sector_count(), c.sectors);

    // Written through the page cache, read past it: the read must still see the write.
    const std::vector<uint8_t> data = test::pattern(2 * c.sector_bytes, c.sector_bytes);
    ASSERT_EQ(disk->write(c.sectors - 2, data), SectorResult::ok);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(disk->read(c.sectors - 2, back), SectorResult::ok);
    EXPECT_EQ(back, data);
    EXPECT_EQ(disk->flush(), SectorResult::ok);
    const std::vector<uint8_t> file = test::read_bytes(image.image());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.end() - static_cast<ptrdiff_t>(data.size())));

    EXPECT_EQ(disk->read(c.sectors - 1, back), SectorResult::sector_not_found);
    EXPECT_EQ(disk->write(c.sectors, std::span(data).first(c.sector_bytes)), SectorResult::sector_not_found);
  }
}

TEST(ImageSectors, AReadOnlyImageRefusesEveryWriteAndStaysAsItWas) {
  const test::FatImage image("360");
  const std::vector<uint8_t> before = test::read_bytes(image.image());
  const std::vector<uint8_t> sector(512, 0xAA);
  std::string error;

  auto asked = pc::ImageSectors::open(image.image().string(), true, error);
  ASSERT_TRUE(asked) << error;
  EXPECT_TRUE(asked->read_only());
  EXPECT_EQ(asked->write(0, sector), SectorResult::write_protected);

  // A file the host will not let us write is a write-protected disk, not a failure to open it.
  // The superuser may write any file, so there the host never refuses.
  chmod(image.image().c_str(), 0444);
  auto refused = pc::ImageSectors::open(image.image().string(), false, error);
  ASSERT_TRUE(refused) << error;
  if (geteuid() != 0) {
    EXPECT_TRUE(refused->read_only());
    EXPECT_EQ(refused->write(1, sector), SectorResult::write_protected);
  }
  EXPECT_EQ(test::read_bytes(image.image()), before);
}

// Another PC holding `path`: a child process that opens it and keeps it open until `release`.
class OtherPc {
 public:
  OtherPc(const std::string& path, bool read_only) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      std::string error;
      auto held = pc::ImageSectors::open(path, read_only, error);
      const char opened = held ? 'y' : 'n';
      (void)!write(ready[1], &opened, 1);
      char byte;
      (void)!read(release[0], &byte, 1);  // until the test closes its end
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char opened = 'n';
    opened_ = read(ready[0], &opened, 1) == 1 && opened == 'y';
    close(ready[0]);
  }
  ~OtherPc() {
    close(release_);
    waitpid(pid_, nullptr, 0);
  }
  bool opened() const { return opened_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool opened_ = false;
};

// Two PCs on one image: readers share it, a writer has it alone, and a refusal names the image
// and the process that holds it. One PC may open it twice (two drives on one image).
TEST(ImageSectors, AnImageIsWrittenByOnePcAtATimeAndReadByAny) {
  const test::FatImage image("360");
  const std::string path = image.image().string();
  const struct Case {
    bool first_read_only, second_read_only, second_opens;
    const char* why;
  } cases[] = {
      {true, true, true, ""},
      {true, false, false, "which reads it"},
      {false, true, false, "which may write it"},
      {false, false, false, "which may write it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_read_only) + std::to_string(c.second_read_only));
    std::string error;
    {
      const OtherPc first(path, c.first_read_only);
      ASSERT_TRUE(first.opened());
      auto second = pc::ImageSectors::open(path, c.second_read_only, error);
      EXPECT_EQ(second != nullptr, c.second_opens) << error;
      if (!c.second_opens) {
        EXPECT_EQ(error.rfind(path + ": in use by ", 0), 0u) << error;
        EXPECT_NE(error.find("(process " + std::to_string(first.pid()) + ")"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
      }
    }
    EXPECT_TRUE(pc::ImageSectors::open(path, c.second_read_only, error)) << "free again: " << error;
  }
  std::string error;
  auto drive = pc::ImageSectors::open(path, false, error);
  auto hard_disk = pc::ImageSectors::open(path, true, error);
  EXPECT_TRUE(drive && hard_disk) << "one PC, two uses: " << error;
}

TEST(ImageSectors, RefusesWhatIsNoImage) {
  const test::TempDir dir;
  std::string error;
  EXPECT_FALSE(pc::ImageSectors::open(dir.path().string(), false, error));  // a directory
  EXPECT_NE(error.find("neither"), std::string::npos);
  EXPECT_FALSE(pc::ImageSectors::open((dir.path() / "absent.img").string(), false, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
