// The host's errors as DOS tells them: one table for every drive on the host, answered for a
// call on a file of a host directory drive and for a transfer of sectors of an image, a block
// device or the sector file.
#include "platform/storage/host_io/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/storage/sectors/image_sectors.h"
#include "tests/platform/storage/drive_helpers.h"
#include "tests/support/failing_transfers.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

using test::status_text;

constexpr SectorResult OK = SectorResult::ok;
constexpr SectorResult PROTECTED = SectorResult::write_protected;
constexpr SectorResult NOT_READY = SectorResult::not_ready;
constexpr SectorResult FAULT = SectorResult::io_error;

// Critical errors read "error 19 + code critical code": write protect 0, not ready 2, write
// fault 10, read fault 11. A refusal is DOS's access denied for a file and no word a disk has
// for sectors; ENOTCONN is a medium gone away, as ESTALE, for both.
TEST(HostErrors, EachErrnoHasOneMeaningForFilesAndForSectors) {
  struct Case {
    int error;
    const char* file_read;
    const char* file_write;
    SectorResult sectors_read;
    SectorResult sectors_write;
  };
  const Case cases[] = {
      {0, "error 0", "error 0", OK, OK},
      {EROFS, "error 19 critical 0", "error 19 critical 0", PROTECTED, PROTECTED},
      {EIO, "error 30 critical 11", "error 29 critical 10", FAULT, FAULT},
      {EBADMSG, "error 30 critical 11", "error 29 critical 10", FAULT, FAULT},
      {ENOMEDIUM, "error 21 critical 2", "error 21 critical 2", NOT_READY, NOT_READY},
      {ESTALE, "error 21 critical 2", "error 21 critical 2", NOT_READY, NOT_READY},
      {ENOTCONN, "error 21 critical 2", "error 21 critical 2", NOT_READY, NOT_READY},
      {ENOENT, "error 2", "error 2", FAULT, FAULT},
      {ELOOP, "error 3", "error 3", FAULT, FAULT},
      {EMFILE, "error 4", "error 4", FAULT, FAULT},
      {EACCES, "error 5", "error 5", FAULT, PROTECTED},
      {EPERM, "error 5", "error 5", FAULT, PROTECTED},
      // Not in the table: DOS's general refusal for a file, the device failing for sectors.
      {EISDIR, "error 5", "error 5", FAULT, FAULT},
      {ENOSPC, "error 5", "error 5", FAULT, FAULT},
  };
  for (const Case& c : cases) {
    const char* name = c.error == 0 ? "0" : strerrorname_np(c.error);
    EXPECT_EQ(status_text(host_status(c.error, HostTransfer::read)), c.file_read) << name;
    EXPECT_EQ(status_text(host_status(c.error, HostTransfer::write)), c.file_write) << name;
    EXPECT_EQ(host_sector_result(c.error, HostTransfer::read), c.sectors_read) << name;
    EXPECT_EQ(host_sector_result(c.error, HostTransfer::write), c.sectors_write) << name;
  }
}

// An image file whose host fails its transfers answers by the same table as the sector file
// and the block devices: a server gone is not ready, a refused write is write protection, a
// refused read a failed read. Once the host transfers again, so does the image.
TEST(HostErrors, AnImageTellsTheHostsFailuresByTheSharedTable) {
  test::TempDir dir;
  const std::string path = dir.file("disk.img");
  std::ofstream(path, std::ios::binary) << std::string(8 * 512, '\0');
  std::string why;
  const std::unique_ptr<ImageSectors> image = ImageSectors::open(path, false, why);
  ASSERT_TRUE(image) << why;

  struct Case {
    int error;
    SectorResult read;
    SectorResult write;
  };
  const Case cases[] = {
      {ENOTCONN, NOT_READY, NOT_READY},
      {EACCES, FAULT, PROTECTED},
      {EPERM, FAULT, PROTECTED},
      {EIO, FAULT, FAULT},
  };
  std::vector<uint8_t> sector(512, 0xA5);
  for (const Case& c : cases) {
    SectorResult read = OK;
    SectorResult write = OK;
    const std::string refused = test::with_failing_transfers(c.error, [&] {
      read = image->read(1, sector);
      write = image->write(1, sector);
    });
    if (test::no_seccomp_here(refused)) GTEST_SKIP() << "no seccomp filter can be installed here: " << refused;
    ASSERT_EQ(refused, "");
    EXPECT_EQ(read, c.read) << strerrorname_np(c.error);
    EXPECT_EQ(write, c.write) << strerrorname_np(c.error);
  }
  ASSERT_EQ(image->write(1, sector), OK);
  std::vector<uint8_t> back(512);
  ASSERT_EQ(image->read(1, back), OK);
  EXPECT_EQ(back, sector);
}

}  // namespace
}  // namespace pc
