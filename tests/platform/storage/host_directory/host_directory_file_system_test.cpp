// A host directory as a DOS drive: files by DOS names, matched without regard to case, never
// outside the drive except through the user's own links; the host's refusals as DOS errors;
// close committing the file and dropping it from the host's cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/storage/host_directory/host_directory_file_system.h"
#include "platform/storage/host_directory/host_drive_layout.h"
#include "tests/platform/storage/drive_helpers.h"
#include "tests/platform/storage/page_cache.h"
#include "tests/platform/storage/scratch_directory.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using test::parts;
using test::status_text;

class HostDirectoryDrive : public ::testing::Test {
 protected:
  std::string host(const std::string& name) const { return dir / ("drive/" + name); }
  std::vector<std::string> host_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path() / "drive")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::ScratchDirectory dir;
  HostDirectoryFileSystem drive{dir.subdirectory("drive")};
};

TEST_F(HostDirectoryDrive, CreatesWritesReadsSeeksAndRemovesFiles) {
  std::unique_ptr<DriveFile> file;
  ASSERT_TRUE(drive.create(parts({"DATA.BIN"}), 0, file).ok());
  ASSERT_TRUE(test::write_text(*file, "0123456789abcdefghij").ok());
  uint32_t position = 0;
  ASSERT_TRUE(file->seek(5, SeekOrigin::start, position).ok());
  EXPECT_EQ(position, 5u);
  uint8_t five[5];
  uint16_t done = 0;
  ASSERT_TRUE(file->read(five, done).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(five), done), "56789");
  ASSERT_TRUE(file->seek(-3, SeekOrigin::end, position).ok());
  EXPECT_EQ(position, 17u);
  EXPECT_EQ(test::read_all(*file), "hij");  // a read at the end moves nothing and is no error
  ASSERT_TRUE(file->seek(-10, SeekOrigin::current, position).ok());
  EXPECT_EQ(position, 10u);
  ASSERT_TRUE(test::write_text(*file, "AB").ok());
  ASSERT_TRUE(file->seek(0, SeekOrigin::current, position).ok());
  EXPECT_EQ(position, 12u);
  // A write of no bytes sets the size to the file pointer.
  ASSERT_TRUE(test::write_text(*file, "").ok());
  ASSERT_TRUE(file->seek(0, SeekOrigin::end, position).ok());
  EXPECT_EQ(position, 12u);
  // Before the start of the file the pointer may go, a transfer may not.
  ASSERT_TRUE(file->seek(-20, SeekOrigin::current, position).ok());
  EXPECT_EQ(file->read(five, done).error, dos_error::ACCESS_DENIED);
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(test::host_text(host("DATA.BIN")), "0123456789AB");

  ASSERT_TRUE(drive.open(parts({"DATA.BIN"}), OpenMode::read, file).ok());
  EXPECT_EQ(test::write_text(*file, "x").error, dos_error::ACCESS_DENIED);
  ASSERT_TRUE(file->close().ok());
  ASSERT_TRUE(drive.open(parts({"DATA.BIN"}), OpenMode::write, file).ok());
  EXPECT_EQ(file->read(five, done).error, dos_error::ACCESS_DENIED);
  ASSERT_TRUE(file->close().ok());

  EXPECT_TRUE(drive.remove(parts({"DATA.BIN"})).ok());
  EXPECT_EQ(test::host_text(host("DATA.BIN")), "<missing>");
  EXPECT_EQ(drive.remove(parts({"DATA.BIN"})).error, dos_error::FILE_NOT_FOUND);
  EXPECT_EQ(drive.open(parts({"DATA.BIN"}), OpenMode::read, file).error, dos_error::FILE_NOT_FOUND);
  EXPECT_EQ(drive.open(parts({"NODIR", "DATA.BIN"}), OpenMode::read, file).error, dos_error::PATH_NOT_FOUND);
  EXPECT_EQ(drive.create(parts({"NODIR", "DATA.BIN"}), 0, file).error, dos_error::PATH_NOT_FOUND);
}

TEST_F(HostDirectoryDrive, AFileEndsWhereTheThirtyTwoBitFilePointerEnds) {
  std::unique_ptr<DriveFile> file;
  ASSERT_TRUE(drive.create(parts({"BIG.DAT"}), 0, file).ok());
  uint32_t position = 0;
  ASSERT_TRUE(file->seek(-2, SeekOrigin::start, position).ok());  // CX:DX = FFFFh:FFFEh
  EXPECT_EQ(position, 0xFFFFFFFEu);
  uint8_t bytes[4] = {1, 2, 3, 4};
  uint16_t done = 0;
  EXPECT_TRUE(file->write(bytes, done).ok());
  EXPECT_EQ(done, 1);  // as on a full disk
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(fs::file_size(host("BIG.DAT")), 0xFFFFFFFFu);
}

TEST_F(HostDirectoryDrive, MatchesNamesWithoutRegardToCase) {
  fs::create_directory(host("sub"));
  test::put_host_text(host("sub/readme.txt"), "lower");
  test::put_host_text(host("Mixed.Txt"), "mixed");
  test::put_host_text(host("MIXED.TXT"), "upper");
  test::put_host_text(host("Lower.dat"), "capital");
  test::put_host_text(host("lower.dat"), "small");

  std::unique_ptr<DriveFile> file;
  EXPECT_TRUE(drive.is_directory(parts({"SUB"})));
  EXPECT_TRUE(drive.is_directory(parts({})));
  EXPECT_FALSE(drive.is_directory(parts({"MIXED.TXT"})));
  ASSERT_TRUE(drive.open(parts({"SUB", "README.TXT"}), OpenMode::read, file).ok());
  EXPECT_EQ(test::read_all(*file), "lower");
  // Of names that differ only in case, the one that sorts first: the upper-case one if any.
  ASSERT_TRUE(drive.open(parts({"MIXED.TXT"}), OpenMode::read, file).ok());
  EXPECT_EQ(test::read_all(*file), "upper");
  ASSERT_TRUE(drive.open(parts({"LOWER.DAT"}), OpenMode::read, file).ok());
  EXPECT_EQ(test::read_all(*file), "capital");

  // Creating a file that is there empties it under its host name; a new one is upper case.
  ASSERT_TRUE(drive.create(parts({"SUB", "README.TXT"}), 0, file).ok());
  ASSERT_TRUE(test::write_text(*file, "again").ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(test::host_text(host("sub/readme.txt")), "again");
  ASSERT_TRUE(drive.create(parts({"SUB", "NEW.TXT"}), 0, file).ok());
  ASSERT_TRUE(file->close().ok());
  std::vector<std::string> in_sub;
  for (const auto& e : fs::directory_iterator(host("sub"))) in_sub.push_back(e.path().filename());
  std::sort(in_sub.begin(), in_sub.end());
  EXPECT_EQ(in_sub, (std::vector<std::string>{"NEW.TXT", "readme.txt"}));

  EXPECT_TRUE(drive.remove(parts({"SUB", "README.TXT"})).ok());
  EXPECT_EQ(test::host_text(host("sub/readme.txt")), "<missing>");
}

TEST_F(HostDirectoryDrive, AHostNameThatIsNoDosNameIsInvisible) {
  test::put_host_text(host("longfilename.txt"), "long");
  test::put_host_text(host("two.dots.txt"), "dots");
  std::unique_ptr<DriveFile> file;
  EXPECT_EQ(drive.open(parts({"LONGFILE.TXT"}), OpenMode::read, file).error, dos_error::FILE_NOT_FOUND);
  EXPECT_EQ(drive.remove(parts({"TWO.DOT"})).error, dos_error::FILE_NOT_FOUND);
  ASSERT_TRUE(drive.create(parts({"LONGFILE.TXT"}), 0, file).ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(test::host_text(host("longfilename.txt")), "long");
  EXPECT_EQ(host_names(), (std::vector<std::string>{"LONGFILE.TXT", "longfilename.txt", "two.dots.txt"}));
}

TEST_F(HostDirectoryDrive, FollowsTheLinksTheUserPutInTheDrive) {
  fs::create_directory(dir / "elsewhere");
  test::put_host_text(dir / "elsewhere/notes.txt", "outside");
  fs::create_directory_symlink(dir / "elsewhere", host("mounted"));
  fs::create_symlink(dir / "elsewhere/notes.txt", host("linked.txt"));

  std::unique_ptr<DriveFile> file;
  ASSERT_TRUE(drive.open(parts({"MOUNTED", "NOTES.TXT"}), OpenMode::read, file).ok());
  EXPECT_EQ(test::read_all(*file), "outside");
  ASSERT_TRUE(drive.open(parts({"LINKED.TXT"}), OpenMode::read_write, file).ok());
  EXPECT_EQ(test::read_all(*file), "outside");
  ASSERT_TRUE(drive.create(parts({"MOUNTED", "NEW.TXT"}), 0, file).ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(test::host_text(dir / "elsewhere/NEW.TXT"), "");
}

// The same links on a drive that follows them and on one that confines them: every way a DOS
// program writes (open, create over a file, create in a linked directory, truncate, delete)
// reaches the file outside only where links are followed; a relative link within the drive
// works on both, an absolute one only where links are followed.
TEST_F(HostDirectoryDrive, AConfinedDriveFollowsNoLinkOutOfIt) {
  const std::string outside = dir / "elsewhere/secret.txt";
  const auto prepare = [&] {
    fs::remove_all(dir / "elsewhere");
    fs::create_directory(dir / "elsewhere");
    test::put_host_text(outside, "secret");
  };
  prepare();
  fs::create_directory_symlink(dir / "elsewhere", host("lnkdir"));
  fs::create_symlink(outside, host("linked.txt"));
  fs::create_directory(host("sub"));
  test::put_host_text(host("sub/inside.txt"), "inside");
  fs::create_symlink("sub/inside.txt", host("relative.txt"));
  fs::create_symlink(host("sub/inside.txt"), host("absolute.txt"));

  const auto open_write = [](DriveFileSystem& d, const DosPathParts& p) {
    std::unique_ptr<DriveFile> file;
    DosStatus s = d.open(p, OpenMode::read_write, file);
    if (s.ok()) s = test::write_text(*file, "X");
    return s;
  };
  const auto create = [](DriveFileSystem& d, const DosPathParts& p) {
    std::unique_ptr<DriveFile> file;
    return d.create(p, 0, file);
  };
  const auto remove = [](DriveFileSystem& d, const DosPathParts& p) { return d.remove(p); };
  const struct Case {
    const char* what;
    std::function<DosStatus(DriveFileSystem&, const DosPathParts&)> op;
    DosPathParts path;
    bool reaches_outside;  // else a file inside the drive
    bool confined_allows;
  } cases[] = {
      {"open for writing through a linked file", open_write, parts({"LINKED.TXT"}), true, false},
      {"open for writing in a linked directory", open_write, parts({"LNKDIR", "SECRET.TXT"}), true, false},
      {"create over a linked file (truncates)", create, parts({"LINKED.TXT"}), true, false},
      {"create over a file in a linked directory", create, parts({"LNKDIR", "SECRET.TXT"}), true, false},
      {"create a new file in a linked directory", create, parts({"LNKDIR", "NEW.TXT"}), true, false},
      {"delete in a linked directory", remove, parts({"LNKDIR", "SECRET.TXT"}), true, false},
      {"open through a relative link within the drive", open_write, parts({"RELATIVE.TXT"}), false, true},
      {"open through an absolute link to the drive", open_write, parts({"ABSOLUTE.TXT"}), false, false},
  };
  for (const HostDirectoryFileSystem::Links links :
       {HostDirectoryFileSystem::Links::followed, HostDirectoryFileSystem::Links::confined}) {
    HostDirectoryFileSystem drive_with_links(dir / "drive", {}, links);
    const bool confined = links == HostDirectoryFileSystem::Links::confined;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(confined ? "confined: " : "followed: ") + c.what);
      prepare();
      test::put_host_text(host("sub/inside.txt"), "inside");
      const DosStatus s = c.op(drive_with_links, c.path);
      const bool allowed = !confined || c.confined_allows;
      EXPECT_EQ(s.ok(), allowed) << status_text(s);
      if (!allowed) {
        EXPECT_EQ(s.error, dos_error::ACCESS_DENIED) << status_text(s);
      }
      const bool outside_untouched =
          fs::exists(outside) && test::host_text(outside) == "secret" && !fs::exists(dir / "elsewhere/NEW.TXT");
      EXPECT_EQ(outside_untouched, !(allowed && c.reaches_outside));
    }
  }
  // A confined drive still deletes a link of its own (the link, not what it names).
  HostDirectoryFileSystem confined(dir / "drive", {}, HostDirectoryFileSystem::Links::confined);
  EXPECT_TRUE(confined.remove(parts({"LINKED.TXT"})).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(host("linked.txt"))));
  EXPECT_EQ(test::host_text(outside), "secret");
}

TEST_F(HostDirectoryDrive, NoNameReachesOutsideItsDirectory) {
  test::put_host_text(dir / "secret.txt", "secret");
  fs::create_directory(host("sub"));
  const std::string hostile[] = {
      "..", ".", "", "../secret.txt", "sub/../../secret.txt", "/etc/passwd", std::string("X\0Y", 3)};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    std::unique_ptr<DriveFile> file;
    EXPECT_FALSE(drive.open(parts({name}), OpenMode::read, file).ok());
    EXPECT_FALSE(drive.open(parts({"SUB", name}), OpenMode::read, file).ok());
    EXPECT_FALSE(drive.create(parts({name}), 0, file).ok());
    EXPECT_FALSE(drive.create(parts({name, "X.TXT"}), 0, file).ok());
    EXPECT_FALSE(drive.remove(parts({name})).ok());
    EXPECT_FALSE(drive.is_directory(parts({name})));
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(test::host_text(dir / "secret.txt"), "secret");
  EXPECT_EQ(host_names(), (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(fs::is_empty(host("sub")));
}

// Paths as programs pass them, parsed as DOS parses them, from the current directory SUB: what
// parses stays inside the drive (".." stops at its root), what does not is refused before any
// host call.
TEST_F(HostDirectoryDrive, PathsProgramsPassStayInsideTheDrive) {
  test::put_host_text(dir / "secret.txt", "secret");
  fs::create_directory(host("sub"));
  const DosPathParts current = parts({"SUB"});
  const std::string paths[] = {"..\\..\\SECRET.TXT",
                               "C:\\..\\..\\secret.txt",
                               "/etc/passwd",
                               "..\\..\\..\\etc\\passwd",
                               std::string("SECRET.TXT\0.X", 13),
                               "VERYLONGNAME.TXT",
                               "..\\..\\OUT.TXT",
                               "sub/../../../out.txt",
                               "\\SUB\\..\\..\\X"};
  int created = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::optional<ParsedPath> parsed = parse_dos_path(path, current);
    if (!parsed) continue;
    std::unique_ptr<DriveFile> file;
    if (drive.create(parsed->parts, 0, file).ok()) {
      ++created;
      EXPECT_TRUE(test::write_text(*file, "x").ok());
      EXPECT_TRUE(file->close().ok());
      EXPECT_TRUE(drive.open(parsed->parts, OpenMode::read, file).ok());
      EXPECT_EQ(test::read_all(*file), "x");
      EXPECT_TRUE(drive.remove(parsed->parts).ok());
    }
  }
  EXPECT_EQ(created, 5);  // in the drive's root: SECRET.TXT twice, OUT.TXT twice, X
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(dir.path())) outside.push_back(e.path().filename());
  std::sort(outside.begin(), outside.end());
  EXPECT_EQ(outside, (std::vector<std::string>{"drive", "secret.txt"}));
  EXPECT_EQ(test::host_text(dir / "secret.txt"), "secret");
  EXPECT_EQ(host_names(), (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(fs::is_empty(host("sub")));
}

TEST_F(HostDirectoryDrive, OnlyRegularFilesAreFiles) {
  fs::create_directory(host("dir"));
  ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", host("device"));
  fs::create_symlink(dir / "nothing", host("dangling"));
  for (const std::string name : {"DIR", "PIPE", "DEVICE"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<DriveFile> file;
    EXPECT_EQ(drive.open(parts({name}), OpenMode::read, file).error, dos_error::ACCESS_DENIED);
    EXPECT_EQ(drive.create(parts({name}), 0, file).error, dos_error::ACCESS_DENIED);
  }
  std::unique_ptr<DriveFile> file;
  EXPECT_EQ(drive.open(parts({"DANGLING"}), OpenMode::read, file).error, dos_error::FILE_NOT_FOUND);
  EXPECT_EQ(drive.remove(parts({"DIR"})).error, dos_error::ACCESS_DENIED);
  EXPECT_TRUE(drive.remove(parts({"DANGLING"})).ok());
  EXPECT_TRUE(fs::is_directory(host("dir")));
}

// Runs `body` on a thread without the capabilities that let root past file permissions, so a
// test run as root meets the refusals any other user would.
void as_unprivileged(const std::function<void()>& body) {
  std::thread thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
    data[0].effective = data[1].effective = 0;
    ASSERT_EQ(syscall(SYS_capset, &header, data), 0);  // this thread's own credentials only
    body();
  });
  thread.join();
}

TEST_F(HostDirectoryDrive, APermissionRefusalIsAccessDeniedNotACriticalError) {
  fs::create_directory(host("locked"));
  test::put_host_text(host("locked/in.txt"), "in");
  test::put_host_text(host("secret.txt"), "u");
  test::put_host_text(host("readonly.txt"), "r");
  fs::permissions(host("locked"), fs::perms(0555));
  fs::permissions(host("secret.txt"), fs::perms(0200));
  fs::permissions(host("readonly.txt"), fs::perms(0444));

  as_unprivileged([&] {
    std::unique_ptr<DriveFile> file;
    const std::pair<const char*, DosStatus> cases[] = {
        {"create in a read-only directory", drive.create(parts({"LOCKED", "NEW.TXT"}), 0, file)},
        {"remove from it", drive.remove(parts({"LOCKED", "IN.TXT"}))},
        {"open unreadable", drive.open(parts({"SECRET.TXT"}), OpenMode::read, file)},
        {"open read-only for writing", drive.open(parts({"READONLY.TXT"}), OpenMode::write, file)},
        {"create over read-only", drive.create(parts({"READONLY.TXT"}), 0, file)},
        {"remove read-only", drive.remove(parts({"READONLY.TXT"}))},
    };
    for (const auto& [what, status] : cases) EXPECT_EQ(status_text(status), "error 5") << what;
  });
  EXPECT_EQ(test::host_text(host("locked/in.txt")), "in");
  EXPECT_EQ(test::host_text(host("readonly.txt")), "r");
  EXPECT_EQ(test::host_text(host("locked/NEW.TXT")), "<missing>");
}

TEST_F(HostDirectoryDrive, AFileWithTheReadOnlyAttributeIsMadeReadOnly) {
  std::unique_ptr<DriveFile> file;
  ASSERT_TRUE(drive.create(parts({"RO.TXT"}), 0x01, file).ok());
  EXPECT_TRUE(test::write_text(*file, "kept").ok());  // the new handle still writes
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(fs::status(host("RO.TXT")).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(drive.remove(parts({"RO.TXT"})).error, dos_error::ACCESS_DENIED);
  EXPECT_EQ(drive.create(parts({"LABEL"}), 0x08, file).error, dos_error::ACCESS_DENIED);
  EXPECT_EQ(drive.create(parts({"SUBDIR"}), 0x10, file).error, dos_error::ACCESS_DENIED);
}

// /proc/self/mem is a regular file whose transfers at an unmapped address fail with EIO, as a
// failing disk's do; the user's link puts it in the drive.
TEST_F(HostDirectoryDrive, AFailingTransferIsACriticalReadOrWriteFault) {
  fs::create_symlink("/proc/self/mem", host("bad.dat"));
  std::unique_ptr<DriveFile> file;
  uint8_t buffer[512];
  uint16_t done = 0;
  ASSERT_TRUE(drive.open(parts({"BAD.DAT"}), OpenMode::read, file).ok());
  EXPECT_EQ(status_text(file->read(buffer, done)), "error 30 critical 11");
  ASSERT_TRUE(drive.open(parts({"BAD.DAT"}), OpenMode::write, file).ok());
  EXPECT_EQ(status_text(file->write(buffer, done)), "error 29 critical 10");
  EXPECT_EQ(done, 0);
}

TEST_F(HostDirectoryDrive, CloseCommitsTheFileAndDropsItFromTheHostsCache) {
  if (test::in_memory(host(""))) GTEST_SKIP() << "the drive's file system is memory";
  const std::string text(256 * 1024, 'k');
  std::unique_ptr<DriveFile> file;
  ASSERT_TRUE(drive.create(parts({"COMMIT.DAT"}), 0, file).ok());
  ASSERT_TRUE(test::write_text(*file, text).ok());
  EXPECT_EQ(test::cached_pages(host("COMMIT.DAT")), 64u);  // written, not yet on the disk
  ASSERT_TRUE(file->close().ok());
  // Only clean pages can be dropped: none left means the data reached the disk first.
  EXPECT_EQ(test::cached_pages(host("COMMIT.DAT")), 0u);

  ASSERT_TRUE(drive.open(parts({"COMMIT.DAT"}), OpenMode::read, file).ok());
  EXPECT_EQ(test::read_all(*file), text);
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(test::cached_pages(host("COMMIT.DAT")), 0u);
}

TEST_F(HostDirectoryDrive, FreeSpaceAndParametersDescribeTheDriveAndItsSectors) {
  SectorDevice& sectors = drive.sectors();
  ASSERT_GT(sectors.sector_count(), 1u);
  ASSERT_LE(sectors.sector_count(), 65535u);
  std::vector<uint8_t> sector(sectors.sector_bytes());
  EXPECT_EQ(sectors.read(0, sector), SectorResult::ok);
  EXPECT_EQ(sectors.read(sectors.sector_count() - 1, sector), SectorResult::ok);
  EXPECT_EQ(sectors.write(0, sector), SectorResult::write_protected);

  const DriveGeometry g = drive.geometry();
  EXPECT_EQ(g.bytes_per_sector, sectors.sector_bytes());
  int shift = 0;
  while ((1 << shift) < g.sectors_per_cluster) ++shift;
  EXPECT_EQ(static_cast<uint16_t>(((g.highest_cluster - 1) << shift) + g.first_data_sector), sectors.sector_count());

  struct statvfs vfs {};
  ASSERT_EQ(statvfs(host("").c_str(), &vfs), 0);
  const FreeSpace f = drive.free_space();
  EXPECT_EQ(f.bytes_per_sector, sectors.sector_bytes());
  EXPECT_EQ(f.sectors_per_cluster, g.sectors_per_cluster);
  EXPECT_GT(f.total_clusters, 0);
  EXPECT_LE(uint64_t{f.free_clusters} * f.sectors_per_cluster * f.bytes_per_sector,
            uint64_t{vfs.f_bavail} * vfs.f_frsize + 8 * 1024 * 1024);  // other writers may free space meanwhile
}

}  // namespace
}  // namespace pc
