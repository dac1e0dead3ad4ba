// The disk under a host directory: the block device that holds it, or the drive's own sector
// file, read back without the host's page cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/storage/host_directory/host_disk.h"
#include "platform/storage/host_directory/host_sector_file.h"
#include "platform/storage/host_io/host_direct_io.h"
#include "platform/storage/sectors/block_device_sectors.h"
#include "platform/storage/sectors/stride_sectors.h"
#include "tests/platform/storage/page_cache.h"
#include "tests/platform/storage/scratch_directory.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

int open_directory(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

uint32_t number_in(const std::vector<uint8_t>& sector) {
  return sector[0] | sector[1] << 8 | sector[2] << 16 | uint32_t{sector[3]} << 24;
}

TEST(HostDisk, TheBlockDeviceOfAFileSystemIsTheOneItsFilesLieOn) {
  test::ScratchDirectory dir;
  struct stat st {};
  ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
  if (const std::optional<std::string> device = block_device_of(st.st_dev)) {
    struct stat dev {};
    ASSERT_EQ(stat(device->c_str(), &dev), 0);
    EXPECT_TRUE(S_ISBLK(dev.st_mode));
    EXPECT_EQ(dev.st_rdev, st.st_dev);
  }
  ASSERT_EQ(stat("/proc/self", &st), 0);
  EXPECT_EQ(block_device_of(st.st_dev), std::nullopt);  // procfs lies on no device
}

constexpr uint32_t SMALL_MIB = 8;
constexpr uint32_t SMALL_SECTORS = SMALL_MIB * HostSectorFile::SECTORS_PER_MIB;

TEST(HostDisk, TheSectorFileIsMadeOnceAndReadUncached) {
  test::ScratchDirectory dir;
  const fs::path file = dir.path() / "sectors";
  const int directory = open_directory(dir.path());
  struct stat made {};
  {
    HostSectorFile sectors(directory, "sectors", file.string(), SMALL_MIB);
    ASSERT_EQ(stat(file.c_str(), &made), 0);
    EXPECT_EQ(uint64_t(made.st_size), uint64_t{SMALL_SECTORS} * HostSectorFile::SECTOR_BYTES);
    EXPECT_GE(made.st_blocks * 512, made.st_size);  // written, not a file of holes
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // nothing half-made
    EXPECT_TRUE(sectors.seconds_to_make().has_value());
    EXPECT_NE(sectors.setup_note().find(file.string() + " (8 MiB in "), std::string::npos) << sectors.setup_note();
  }
  HostSectorFile sectors(directory, "sectors", file.string(), SMALL_MIB);
  EXPECT_FALSE(sectors.seconds_to_make().has_value());
  EXPECT_EQ(sectors.setup_note(), "");
  EXPECT_EQ(sectors.source(), file.string());
  struct stat reopened {};
  ASSERT_EQ(stat(file.c_str(), &reopened), 0);
  EXPECT_EQ(reopened.st_ino, made.st_ino);
  EXPECT_EQ(reopened.st_mtim.tv_nsec, made.st_mtim.tv_nsec);

  std::vector<uint8_t> sector(HostSectorFile::SECTOR_BYTES);
  EXPECT_EQ(sectors.sector_count(), SMALL_SECTORS);
  for (const uint32_t n : {0u, 1u, 2047u, 2048u, 8191u, SMALL_SECTORS - 1}) {
    ASSERT_EQ(sectors.read(n, sector), SectorResult::ok);
    EXPECT_EQ(number_in(sector), n);
    std::vector<uint8_t> expected(HostSectorFile::SECTOR_BYTES);
    HostSectorFile::fill_sector(n, expected);
    EXPECT_EQ(sector, expected);
  }
  std::vector<uint8_t> two(2 * HostSectorFile::SECTOR_BYTES);
  EXPECT_EQ(sectors.read(SMALL_SECTORS - 1, two), SectorResult::sector_not_found);
  EXPECT_EQ(sectors.write(0, sector), SectorResult::write_protected);
  if (!test::in_memory(dir.path())) {
    EXPECT_EQ(test::cached_pages(file), 0u);
  }
  close(directory);
}

// The size kept or made from what is there, the room and the setting, in MiB.
TEST(HostDisk, TheSectorFileTakesTheWantedSizeWhereThereIsRoomAndKeepsWhatServes) {
  constexpr uint64_t MiB = 1 << 20, GiB = 1024 * MiB;
  const struct Case {
    const char* what;
    uint64_t existing, free;
    uint32_t wanted, expected_mib;
  } cases[] = {
      {"none yet, room", 0, 70 * GiB, 1024, 1024},
      {"none yet, half the free space", 0, GiB, 1024, 512},
      {"kept, though little is free now", GiB, MiB, 1024, 1024},
      {"made small, room now", 512 * MiB, 10 * GiB, 1024, 1024},
      {"made small, still no more room", 512 * MiB, 512 * MiB, 1024, 512},
      {"the setting lowered", 2 * GiB, 70 * GiB, 1024, 1024},
      {"not whole MiB", 5, 70 * GiB, 8, 8},
      {"no room at all", 0, MiB, 1024, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sector_file_sectors(c.existing, c.free, c.wanted), c.expected_mib * HostSectorFile::SECTORS_PER_MIB)
        << c.what;
  }
}

// Kept in the cache directory when it lies on the drive's file system, else beside the drive's
// files; either way the record names the file.
TEST(HostDisk, TheStandInLiesInTheCacheOnTheDrivesFileSystemElseInTheDrive) {
  test::ScratchDirectory dir;
  const fs::path drive = dir.subdirectory("drive");
  const int directory = open_directory(drive);
  const SectorFileSettings here{1, (dir.path() / "cache" / "kestrelwick").string()};
  std::unique_ptr<SectorDevice> cached = open_stand_in_sector_file(directory, here);
  EXPECT_EQ(cached->source(), here.cache_directory + "/sectors");
  EXPECT_TRUE(fs::is_regular_file(cached->source()));
  EXPECT_TRUE(fs::is_empty(drive));
  EXPECT_EQ(cached->sector_count(), HostSectorFile::SECTORS_PER_MIB);

  // /dev/shm is memory: where the drive is on another file system, the file stays beside it.
  struct stat shm {};
  struct stat scratch {};
  ASSERT_EQ(stat("/dev/shm", &shm), 0);
  ASSERT_EQ(stat(dir.path().c_str(), &scratch), 0);
  const std::string elsewhere = "/dev/shm/kestrelwick-test-" + std::to_string(getpid());
  std::unique_ptr<SectorDevice> beside = open_stand_in_sector_file(directory, {1, elsewhere});
  const std::string expected =
      shm.st_dev == scratch.st_dev ? elsewhere + "/sectors" : (fs::canonical(drive) / ".kestrelwick-sectors").string();
  EXPECT_EQ(beside->source(), expected);
  EXPECT_TRUE(fs::is_regular_file(expected));
  fs::remove_all(elsewhere);
  close(directory);
}

// Where a file system refuses O_DIRECT, what a read brought into the cache leaves it right
// after, read-ahead of the sectors beyond it included.
TEST(HostDisk, ReadsWithoutODirectLeaveNothingInTheCache) {
  test::ScratchDirectory dir;
  if (test::in_memory(dir.path())) GTEST_SKIP() << "the file system is memory";
  const std::string path = dir / "plain.dat";
  std::vector<uint8_t> bytes(64 * 1024, 'p');
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ASSERT_EQ(fdatasync(fd), 0);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ASSERT_EQ(test::cached_pages(path), 0u);
  DirectReads reads(fd);  // opened without O_DIRECT
  std::vector<uint8_t> sectors(16 * 1024);
  ASSERT_EQ(reads.read(0, sectors), SectorResult::ok);
  EXPECT_EQ(sectors, std::vector<uint8_t>(sectors.size(), 'p'));
  EXPECT_EQ(test::cached_pages(path), 0u);
  close(fd);
}

TEST(HostDisk, ASectorFileOfTheWrongSizeIsMadeAgain) {
  test::ScratchDirectory dir;
  const fs::path file = dir.path() / "sectors";
  { std::ofstream(file) << "short"; }
  const int directory = open_directory(dir.path());
  HostSectorFile sectors(directory, "sectors", file.string(), SMALL_MIB);
  EXPECT_EQ(fs::file_size(file), uint64_t{SMALL_SECTORS} * HostSectorFile::SECTOR_BYTES);
  std::vector<uint8_t> sector(HostSectorFile::SECTOR_BYTES);
  ASSERT_EQ(sectors.read(5, sector), SectorResult::ok);
  EXPECT_EQ(number_in(sector), 5u);
  close(directory);
}

TEST(HostDisk, TheDiskUnderADirectoryIsItsBlockDeviceOrItsSectorFile) {
  test::ScratchDirectory dir;
  const int directory = open_directory(dir.path());
  std::unique_ptr<SectorDevice> disk = open_host_disk(directory, {SMALL_MIB, ""});
  std::vector<uint8_t> sector(disk->sector_bytes());
  ASSERT_GT(disk->total_sectors(), 1u);
  ASSERT_EQ(disk->read_at(disk->total_sectors() - 1, sector), SectorResult::ok);
  ASSERT_EQ(disk->read(0, sector), SectorResult::ok);
  if (const auto* device = dynamic_cast<BlockDeviceSectors*>(disk.get())) {
    struct stat st {};
    ASSERT_EQ(fstat(directory, &st), 0);
    EXPECT_EQ(block_device_of(st.st_dev), device->path());
    // The first sector, the boot sector or partition table, is the same read through the cache.
    std::vector<uint8_t> cached(sector.size());
    const int fd = ::open(device->path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(pread(fd, cached.data(), cached.size(), 0), ssize_t(cached.size()));
    close(fd);
    EXPECT_EQ(sector, cached);
  } else {
    ASSERT_NE(dynamic_cast<HostSectorFile*>(disk.get()), nullptr);
    EXPECT_EQ(number_in(sector), 0u);
  }
  StrideSectors view(std::move(disk));
  EXPECT_LE(view.sector_count(), StrideSectors::MAX_SECTORS);
  EXPECT_EQ(view.read(view.sector_count() - 1, sector), SectorResult::ok);
  close(directory);
}

// A loop device of 4096-byte sectors over a file of known sectors, attached read-only and
// detached when its last user closes it. Needs root; nothing is ever written to it.
TEST(BlockDeviceSectors, ReadsTheDevicesLogicalSectorsDirect) {
  test::ScratchDirectory dir;
  const fs::path backing = dir.path() / "disk.img";
  constexpr uint32_t SECTOR = 4096, SECTORS = 64;
  {
    std::ofstream out(backing, std::ios::binary);
    for (uint32_t n = 0; n < SECTORS; ++n) {
      std::vector<char> bytes(SECTOR, static_cast<char>(n));
      out.write(bytes.data(), bytes.size());
    }
  }
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) GTEST_SKIP() << "no loop devices here";
  const int number = ioctl(control, LOOP_CTL_GET_FREE);
  close(control);
  const std::string path = "/dev/loop" + std::to_string(number);
  const int loop = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int file = ::open(backing.c_str(), O_RDONLY | O_CLOEXEC);
  loop_config config{};
  config.fd = static_cast<uint32_t>(file);
  config.block_size = SECTOR;
  config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_AUTOCLEAR | LO_FLAGS_DIRECT_IO;
  if (number < 0 || loop < 0 || ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
    if (loop >= 0) close(loop);
    close(file);
    GTEST_SKIP() << "cannot attach a loop device";
  }
  close(file);
  {
    BlockDeviceSectors device(path);
    EXPECT_EQ(device.sector_bytes(), SECTOR);
    EXPECT_EQ(device.total_sectors(), SECTORS);
    EXPECT_TRUE(device.read_only());
    std::vector<uint8_t> sectors(3 * SECTOR);
    posix_fadvise(loop, 0, 0, POSIX_FADV_DONTNEED);
    ASSERT_EQ(device.read(30, sectors), SectorResult::ok);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(sectors[i * SECTOR], 30 + i);
      EXPECT_EQ(sectors[i * SECTOR + SECTOR - 1], 30 + i);
    }
    EXPECT_EQ(test::cached_pages(path, 30 * SECTOR / 4096, 3 * SECTOR / 4096), 0u);  // past the device's cache
    ASSERT_EQ(device.read(61, sectors), SectorResult::ok);
    EXPECT_EQ(sectors[2 * SECTOR], 63);
    EXPECT_EQ(device.read(62, sectors), SectorResult::sector_not_found);
    EXPECT_EQ(device.write(0, sectors), SectorResult::write_protected);
  }
  close(loop);
  EXPECT_THROW(BlockDeviceSectors(backing.string()), std::system_error);  // a file is no block device
}

}  // namespace
}  // namespace pc
