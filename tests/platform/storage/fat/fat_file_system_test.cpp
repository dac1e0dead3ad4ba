#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/storage/fat/fat_file_system.h"
#include "tests/support/disk_images.h"

namespace {

using pc::CriticalError;
using pc::DosStatus;
using pc::DriveFile;
using pc::OpenMode;
using pc::SeekOrigin;
using test::create_file;
using test::dos_parts;
using test::FatImage;
using test::open_file;

uint32_t seek(DriveFile& file, int32_t offset, SeekOrigin origin) {
  uint32_t position = 0;
  EXPECT_TRUE(file.seek(offset, origin, position).ok());
  return position;
}

// The kinds of image the drives use: a 360K diskette (FAT12, two sectors a cluster), a 1.44M
// diskette with a single FAT, and a FAT16 hard-disk image of 64 MB (more sectors than 16 bits count).
const char* const IMAGE_KINDS[] = {"360", "-f 1 1440", "-F 16 65536"};

TEST(FatFileSystem, The360KDisketteHasTheGeometryDosReports) {
  const FatImage image("360");
  auto fs = image.mount();
  const pc::DriveGeometry g = fs->geometry();
  EXPECT_EQ(g.bytes_per_sector, 512);
  EXPECT_EQ(g.sectors_per_cluster, 2);
  EXPECT_EQ(g.reserved_sectors, 1);
  EXPECT_EQ(g.fat_count, 2);
  EXPECT_EQ(g.root_entries, 112);
  EXPECT_EQ(g.sectors_per_fat, 2);
  EXPECT_EQ(g.first_directory_sector, 5);
  EXPECT_EQ(g.first_data_sector, 12);
  EXPECT_EQ(g.highest_cluster, 355);
  EXPECT_EQ(g.media_descriptor, 0xFD);
  // The sector count a program derives from the block: ((355 - 1) << 1) + 12.
  EXPECT_EQ(((g.highest_cluster - 1) << 1) + g.first_data_sector, 720);
  EXPECT_EQ(fs->sectors().sector_count(), 720u);

  const pc::FreeSpace free = fs->free_space();
  EXPECT_EQ(free.sectors_per_cluster, 2);
  EXPECT_EQ(free.bytes_per_sector, 512);
  EXPECT_EQ(free.free_clusters, 354);
  EXPECT_EQ(free.total_clusters, 354);
}

TEST(FatFileSystem, FilesWeWriteAreWhatMtoolsReads) {
  for (const char* kind : IMAGE_KINDS) {
    SCOPED_TRACE(kind);
    const FatImage image(kind);
    ASSERT_EQ(image.mtools("mmd", "::SUB").status, 0);
    std::vector<uint8_t> expected = test::pattern(50000, 7);
    {
      auto fs = image.mount();
      auto file = create_file(*fs, "\\data.bin");
      EXPECT_EQ(test::write_in_pieces(*file, expected, 999), expected.size());
      // Overwrite across a sector and a cluster boundary in the middle.
      const std::vector<uint8_t> patch = test::pattern(3000, 9);
      EXPECT_EQ(seek(*file, 2000, SeekOrigin::start), 2000u);
      EXPECT_EQ(test::write_in_pieces(*file, patch, 3000), patch.size());
      std::copy(patch.begin(), patch.end(), expected.begin() + 2000);
      // A write beyond the end: the gap reads as zeros.
      EXPECT_EQ(seek(*file, 1500, SeekOrigin::end), 51500u);
      const std::vector<uint8_t> tail = test::pattern(10, 11);
      EXPECT_EQ(test::write_in_pieces(*file, tail, 10), tail.size());
      expected.resize(51500, 0);
      expected.insert(expected.end(), tail.begin(), tail.end());
      EXPECT_TRUE(file->close().ok());

      // Enough files in SUB that its first cluster fills and the directory grows.
      for (int i = 0; i < 40; ++i) {
        const std::string name = "\\SUB\\F" + std::to_string(i) + ".TXT";
        auto f = create_file(*fs, name.c_str());
        const std::vector<uint8_t> text(static_cast<size_t>(i), static_cast<uint8_t>('a' + i % 26));
        EXPECT_EQ(test::write_in_pieces(*f, text, 512), text.size());
        EXPECT_TRUE(f->close().ok());
      }
    }
    EXPECT_EQ(image.mtools_read("DATA.BIN"), expected);
    const std::string root = image.mtools("mdir", "::").output;
    EXPECT_NE(root.find("DATA     BIN     51510 2025-01-01  12:00"), std::string::npos) << root;  // the clock's stamp
    for (int i : {0, 1, 17, 39}) {
      const std::vector<uint8_t> text(static_cast<size_t>(i), static_cast<uint8_t>('a' + i % 26));
      EXPECT_EQ(image.mtools_read("SUB/F" + std::to_string(i) + ".TXT"), text) << i;
    }
    const std::string listing = image.mtools("mdir", "-b ::SUB").output;
    EXPECT_NE(listing.find("F39.TXT"), std::string::npos) << listing;
    EXPECT_EQ(image.fsck_problems(), "");
  }
}

TEST(FatFileSystem, ReadsWhatMtoolsWrote) {
  for (const char* kind : IMAGE_KINDS) {
    SCOPED_TRACE(kind);
    const FatImage image(kind);
    const std::vector<uint8_t> data = test::pattern(30001, 3);
    image.mtools_write("DATA.BIN", data);
    ASSERT_EQ(image.mtools("mmd", "::SUB").status, 0);
    image.mtools_write("SUB/INNER.TXT", {'h', 'i'});
    image.mtools_write("Long File Name.txt", {'l', 'o', 'n', 'g'});  // a long name, and its 8.3 alias
    auto fs = image.mount();

    auto file = open_file(*fs, "data.bin", OpenMode::read);
    EXPECT_EQ(test::read_in_pieces(*file, 4096), data);
    EXPECT_EQ(seek(*file, -1, SeekOrigin::end), 30000u);
    EXPECT_EQ(seek(*file, -29000, SeekOrigin::current), 1000u);
    std::vector<uint8_t> some(600);
    uint16_t done = 0;
    EXPECT_TRUE(file->read(some, done).ok());
    EXPECT_EQ(done, 600);
    EXPECT_TRUE(std::equal(some.begin(), some.end(), data.begin() + 1000));
    EXPECT_TRUE(file->close().ok());

    EXPECT_EQ(test::read_in_pieces(*open_file(*fs, "\\sub\\inner.txt", OpenMode::read), 512),
              (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(test::read_in_pieces(*open_file(*fs, "LONGFI~1.TXT", OpenMode::read), 512),
              (std::vector<uint8_t>{'l', 'o', 'n', 'g'}));
    EXPECT_TRUE(fs->is_directory(dos_parts("\\")));
    EXPECT_TRUE(fs->is_directory(dos_parts("\\sub")));
    EXPECT_FALSE(fs->is_directory(dos_parts("\\data.bin")));
    EXPECT_FALSE(fs->is_directory(dos_parts("\\absent")));
  }
}

TEST(FatFileSystem, ANameBeginningWithE5IsStoredAs05AndFoundAgain) {
  // E5h as an entry's first byte marks it deleted; DOS stores such a name with 05h instead.
  const FatImage image("360");
  {
    auto fs = image.mount();
    auto file = create_file(*fs, "\xE5NAME.TXT");
    EXPECT_EQ(test::write_in_pieces(*file, {'e'}, 1), 1u);
    EXPECT_TRUE(file->close().ok());
    std::vector<uint8_t> root(512);
    ASSERT_EQ(fs->sectors().read(fs->geometry().first_directory_sector, root), pc::SectorResult::ok);
    EXPECT_EQ(std::string(root.begin(), root.begin() + 11), "\x05NAME   TXT");
  }
  auto fs = image.mount();
  EXPECT_EQ(test::read_in_pieces(*open_file(*fs, "\xE5name.txt", OpenMode::read), 512), (std::vector<uint8_t>{'e'}));
  EXPECT_EQ(image.fsck_problems(), "");
}

TEST(FatFileSystem, AFullDiskGivesAShortWriteAndStaysWhole) {
  const FatImage image("360");
  const std::vector<uint8_t> data = test::pattern(400 * 1024, 5);  // more than the 354 free clusters hold
  const size_t capacity = 354 * 1024;
  {
    auto fs = image.mount();
    auto file = create_file(*fs, "FULL.BIN");
    EXPECT_EQ(test::write_in_pieces(*file, data, 4096), capacity);
    uint16_t done = 1;
    EXPECT_TRUE(file->write(std::span(data).first(100), done).ok());
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(file->close().ok());
    EXPECT_EQ(fs->free_space().free_clusters, 0);

    // No room for a directory entry's data either: an empty file still fits the root directory.
    auto empty = create_file(*fs, "EMPTY");
    EXPECT_TRUE(empty->close().ok());
  }
  EXPECT_EQ(image.fsck_problems(), "");
  EXPECT_EQ(image.mtools_read("FULL.BIN"), std::vector<uint8_t>(data.begin(), data.begin() + capacity));
  {
    auto fs = image.mount();
    EXPECT_TRUE(fs->remove(dos_parts("FULL.BIN")).ok());
    EXPECT_EQ(fs->free_space().free_clusters, 354);
  }
  EXPECT_EQ(image.fsck_problems(), "");
}

TEST(FatFileSystem, CreatingAnExistingFileEmptiesItAndAZeroByteWriteSetsTheSize) {
  const FatImage image("360");
  {
    auto fs = image.mount();
    auto file = create_file(*fs, "FILE.DAT");
    EXPECT_EQ(test::write_in_pieces(*file, test::pattern(10000, 1), 4096), 10000u);
    EXPECT_TRUE(file->close().ok());
    EXPECT_EQ(fs->free_space().free_clusters, 354 - 10);

    file = create_file(*fs, "file.dat");
    EXPECT_EQ(fs->free_space().free_clusters, 354);
    EXPECT_EQ(test::write_in_pieces(*file, test::pattern(5000, 2), 4096), 5000u);
    uint16_t done = 0;
    seek(*file, 1234, SeekOrigin::start);
    EXPECT_TRUE(file->write({}, done).ok());  // cut at 1234
    seek(*file, 3000, SeekOrigin::start);
    EXPECT_TRUE(file->write({}, done).ok());  // and grown with zeros to 3000
    EXPECT_TRUE(file->close().ok());
  }
  std::vector<uint8_t> expected = test::pattern(5000, 2);
  expected.resize(1234);
  expected.resize(3000, 0);
  EXPECT_EQ(image.mtools_read("FILE.DAT"), expected);
  EXPECT_EQ(image.fsck_problems(), "");
}

TEST(FatFileSystem, RefusesWithTheDosErrorCodes) {
  const FatImage image("360");
  ASSERT_EQ(image.mtools("mmd", "::DIR").status, 0);
  image.mtools_write("LOCKED.TXT", {'x'});
  ASSERT_EQ(image.mtools("mattrib", "+r ::LOCKED.TXT").status, 0);
  auto fs = image.mount();
  enum Op { create_file, open_read, open_write, remove_file };
  struct Case {
    Op op;
    const char* path;
    uint16_t error;
  };
  const Case cases[] = {
      {open_read, "ABSENT.TXT", pc::dos_error::FILE_NOT_FOUND},
      {remove_file, "ABSENT.TXT", pc::dos_error::FILE_NOT_FOUND},
      {open_read, "NODIR\\FILE.TXT", pc::dos_error::PATH_NOT_FOUND},
      {create_file, "NODIR\\FILE.TXT", pc::dos_error::PATH_NOT_FOUND},
      {create_file, "LOCKED.TXT\\FILE.TXT", pc::dos_error::PATH_NOT_FOUND},  // a file is no directory
      {create_file, "DIR", pc::dos_error::ACCESS_DENIED},
      {open_read, "DIR", pc::dos_error::ACCESS_DENIED},
      {remove_file, "DIR", pc::dos_error::ACCESS_DENIED},
      {create_file, "LOCKED.TXT", pc::dos_error::ACCESS_DENIED},
      {open_write, "LOCKED.TXT", pc::dos_error::ACCESS_DENIED},
      {remove_file, "LOCKED.TXT", pc::dos_error::ACCESS_DENIED},
      {open_read, "LOCKED.TXT", 0},
      {create_file, "\\", pc::dos_error::PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DriveFile> file;
    const pc::DosPathParts path = dos_parts(c.path);
    DosStatus status;
    switch (c.op) {
      case create_file: status = fs->create(path, 0, file); break;
      case open_read: status = fs->open(path, OpenMode::read, file); break;
      case open_write: status = fs->open(path, OpenMode::write, file); break;
      case remove_file: status = fs->remove(path); break;
    }
    EXPECT_EQ(status.error, c.error) << c.op << " " << c.path;
    EXPECT_FALSE(status.critical) << c.op << " " << c.path;
  }
  // A handle does only what its mode allows.
  auto reading = open_file(*fs, "LOCKED.TXT", OpenMode::read);
  uint16_t done = 0;
  EXPECT_EQ(reading->write(std::vector<uint8_t>{'y'}, done).error, pc::dos_error::ACCESS_DENIED);
  fs->create(dos_parts("W.TXT"), 0, reading);
  reading->close();
  auto writing = open_file(*fs, "W.TXT", OpenMode::write);
  std::vector<uint8_t> buffer(1);
  EXPECT_EQ(writing->read(buffer, done).error, pc::dos_error::ACCESS_DENIED);
}

TEST(FatFileSystem, AFileRemovedWhileOpenStaysRemoved) {
  // A program's break handler deletes its scratch file while a handle is still open on it; the
  // close that DOS does when the program ends must not bring the file back.
  const FatImage image("360");
  {
    auto fs = image.mount();
    auto file = create_file(*fs, "SCRATCH");
    EXPECT_EQ(test::write_in_pieces(*file, test::pattern(20000, 4), 512), 20000u);
    EXPECT_TRUE(fs->remove(dos_parts("SCRATCH")).ok());
    uint16_t done = 0;
    EXPECT_EQ(file->write(std::vector<uint8_t>(512), done).error, pc::dos_error::ACCESS_DENIED);
    EXPECT_TRUE(file->close().ok());
    EXPECT_EQ(fs->free_space().free_clusters, 354);
  }
  EXPECT_EQ(image.mtools("mdir", "-b ::").output.find("SCRATCH"), std::string::npos);
  EXPECT_EQ(image.fsck_problems(), "");
}

TEST(FatFileSystem, AReadOnlyImageAnswersWriteProtectedAndNothingChanges) {
  const FatImage image("360");
  image.mtools_write("OLD.TXT", {'o', 'l', 'd'});
  const std::vector<uint8_t> before = test::read_bytes(image.image());
  {
    auto fs = image.mount(true);
    std::unique_ptr<DriveFile> file;
    const DosStatus created = fs->create(dos_parts("NEW.TXT"), 0, file);
    EXPECT_EQ(created.critical, CriticalError::write_protected);
    EXPECT_EQ(created.error, 0x13);  // what DOS returns when the handler fails the call
    EXPECT_EQ(fs->create(dos_parts("OLD.TXT"), 0, file).critical, CriticalError::write_protected);
    EXPECT_EQ(fs->remove(dos_parts("OLD.TXT")).critical, CriticalError::write_protected);
    EXPECT_EQ(fs->remove(dos_parts("ABSENT.TXT")).error, pc::dos_error::FILE_NOT_FOUND);  // nothing to write

    file = open_file(*fs, "OLD.TXT", OpenMode::read_write);
    uint16_t done = 0;
    EXPECT_EQ(file->write(std::vector<uint8_t>{'n'}, done).critical, CriticalError::write_protected);
    EXPECT_EQ(test::read_in_pieces(*file, 512), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(file->close().ok());
  }
  EXPECT_EQ(test::read_bytes(image.image()), before);
  EXPECT_NE(image.mtools("mdir", "-b ::").output.find("OLD.TXT"), std::string::npos);
}

}  // namespace
