// Opening beneath a drive's root: the kernel's rule and the walk that stands in for it where the
// kernel has none give the same answer for every kind of path and link.
#include "platform/storage/host_directory/open_beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(OpenBeneath, TheWalkKeepsTheKernelsRuleForEveryKindOfPath) {
  const test::TempDir dir;
  const fs::path root = dir.path() / "drive";
  fs::create_directories(root / "sub/deeper");
  fs::create_directory(dir.path() / "elsewhere");
  std::ofstream(root / "sub/inside.txt") << "inside";
  std::ofstream(dir.path() / "outside.txt") << "outside";
  fs::create_symlink("sub/inside.txt", root / "relative.txt");
  fs::create_symlink("../inside.txt", root / "sub/deeper/up.txt");
  fs::create_symlink(root / "sub/inside.txt", root / "absolute.txt");
  fs::create_symlink("../outside.txt", root / "escaping.txt");
  fs::create_directory_symlink("../elsewhere", root / "outdir");
  fs::create_directory_symlink("sub", root / "subdir");
  fs::create_symlink("loop", root / "loop");
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root_fd, 0);

  const struct Case {
    const char* path;
    int flags;
    int error;  // 0: opened
  } cases[] = {
      {"sub/inside.txt", O_RDONLY, 0},
      {"relative.txt", O_RDONLY, 0},
      {"sub/deeper/up.txt", O_RDONLY, 0},
      {"subdir/inside.txt", O_RDONLY, 0},
      {"sub/../sub/./inside.txt", O_RDONLY, 0},
      {"sub//inside.txt", O_RDONLY, 0},
      {"sub/..", O_RDONLY | O_DIRECTORY, 0},
      {"subdir/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0},
      {"absolute.txt", O_RDONLY, EXDEV},
      {"escaping.txt", O_RDONLY, EXDEV},
      {"outdir/new.txt", O_WRONLY | O_CREAT, EXDEV},
      {"..", O_RDONLY | O_DIRECTORY, EXDEV},
      {"sub/../../outside.txt", O_RDONLY, EXDEV},
      {"/etc/passwd", O_RDONLY, EXDEV},
      {"missing.txt", O_RDONLY, ENOENT},
      {"sub/inside.txt/x", O_RDONLY, ENOTDIR},
      {"loop", O_RDONLY, ELOOP},
  };
  for (const auto& open_it : {&pc::open_beneath, &pc::open_beneath_by_walking}) {
    const bool walking = open_it == &pc::open_beneath_by_walking;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(walking ? "walking: " : "kernel: ") + c.path);
      fs::remove(root / "sub/new.txt");
      errno = 0;
      const int fd = open_it(root_fd, c.path, c.flags | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
      EXPECT_EQ(fd >= 0 ? 0 : errno, c.error) << std::strerror(errno);
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere/new.txt"));
  close(root_fd);
}

}  // namespace
