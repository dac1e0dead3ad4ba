// A host directory drive on a file system mounted read-only, and on one that fills up. Each
// runs in a child process with a mount namespace of its own (inside a user namespace when the
// test is not root), so the mounts are real and vanish with the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/storage/host_directory/host_directory_file_system.h"
#include "tests/platform/storage/drive_helpers.h"
#include "tests/platform/storage/scratch_directory.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using test::parts;
using test::status_text;

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Gives this process a mount namespace of its own; an empty string, or why it could not.
std::string own_mount_namespace() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid == 0) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "cannot map the user into its namespace";
    }
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "cannot make the mounts private";
  return "";
}

// Runs `body` in a child process of its own mount namespace and gives back what it returned;
// "skip: ..." when the host allows no such namespace or mount.
std::string in_child_with_own_mounts(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "skip: pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const std::string refused = own_mount_namespace();
    std::string text = "skip: " + refused;
    if (refused.empty()) {
      try {
        text = body();
      } catch (const std::exception& e) {
        text = std::string("exception: ") + e.what();
      }
    }
    (void)!write(pipe_fds[1], text.data(), text.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST(HostDirectoryMounts, AFileSystemMountedReadOnlyIsACriticalWriteProtectError) {
  test::ScratchDirectory dir;
  const std::string drive_dir = dir / "ro";
  fs::create_directory(drive_dir);
  test::put_host_text(dir / "ro/KEEP.TXT", "kept");

  const std::string report = in_child_with_own_mounts([&]() -> std::string {
    if (mount(drive_dir.c_str(), drive_dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, drive_dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return std::string("skip: read-only bind mount: ") + std::strerror(errno);
    }
    HostDirectoryFileSystem drive(drive_dir);
    std::unique_ptr<DriveFile> file;
    std::string text;
    text += "create new: " + status_text(drive.create(parts({"NEW.TXT"}), 0, file)) + "\n";
    text += "create over: " + status_text(drive.create(parts({"KEEP.TXT"}), 0, file)) + "\n";
    text += "open for writing: " + status_text(drive.open(parts({"KEEP.TXT"}), OpenMode::write, file)) + "\n";
    text += "remove: " + status_text(drive.remove(parts({"KEEP.TXT"}))) + "\n";
    text += "open for reading: " + status_text(drive.open(parts({"KEEP.TXT"}), OpenMode::read, file)) + "\n";
    if (file) text += "read: " + test::read_all(*file) + "\n";
    return text;
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report,
            "create new: error 19 critical 0\n"
            "create over: error 19 critical 0\n"
            "open for writing: error 19 critical 0\n"
            "remove: error 19 critical 0\n"
            "open for reading: error 0\n"
            "read: kept\n");
  EXPECT_EQ(test::host_text(dir / "ro/KEEP.TXT"), "kept");
}

TEST(HostDirectoryMounts, AFullDiskMakesAWriteMoveFewerBytesWithoutAnError) {
  test::ScratchDirectory dir;
  const std::string drive_dir = dir / "small";
  fs::create_directory(drive_dir);

  const std::string report = in_child_with_own_mounts([&]() -> std::string {
    if (mount("kestrelwick-test", drive_dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return std::string("skip: tmpfs: ") + std::strerror(errno);
    }
    HostDirectoryFileSystem drive(drive_dir);
    std::unique_ptr<DriveFile> file;
    if (!drive.create(parts({"FILL.DAT"}), 0, file).ok()) return "create failed";
    const std::vector<uint8_t> chunk(16 * 1024, 0x5A);
    uint32_t moved = 0;
    bool all_ok = true, short_write = false, empty_write = false;
    for (int i = 0; i < 8; ++i) {
      uint16_t done = 0;
      all_ok = all_ok && file->write(chunk, done).ok();
      short_write = short_write || done < chunk.size();
      empty_write = empty_write || done == 0;
      moved += done;
    }
    all_ok = all_ok && file->close().ok();
    std::string text;
    text += std::string("no error: ") + (all_ok ? "yes" : "no") + "\n";
    text += std::string("fewer bytes than asked: ") + (short_write ? "yes" : "no") + "\n";
    text += std::string("a write that moved nothing: ") + (empty_write ? "yes" : "no") + "\n";
    text += std::string("the file holds what moved: ") +
            (moved > 0 && fs::file_size(drive_dir + "/FILL.DAT") == moved ? "yes" : "no") + "\n";
    return text;
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report,
            "no error: yes\n"
            "fewer bytes than asked: yes\n"
            "a write that moved nothing: yes\n"
            "the file holds what moved: yes\n");
}

}  // namespace
}  // namespace pc
