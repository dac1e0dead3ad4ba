#include "platform/storage/host_directory/open_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace pc {

namespace {

constexpr int MAX_LINKS = 40;  // the kernel's own limit on links followed in one lookup

// The names of a relative path, in order; empty names (from "//" or a trailing "/") dropped.
void push_names_front(std::deque<std::string>& names, const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  names.insert(names.begin(), parts.begin(), parts.end());
}

// The directories walked into below the root, innermost last, closed when the walk ends.
class Walk {
 public:
  explicit Walk(int root) : root_(root) {}
  ~Walk() {
    for (const int fd : below_) close(fd);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  int current() const { return below_.empty() ? root_ : below_.back(); }
  bool at_root() const { return below_.empty(); }
  void enter(int fd) { below_.push_back(fd); }
  void leave() {
    close(below_.back());
    below_.pop_back();
  }

 private:
  int root_;
  std::vector<int> below_;
};

int fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

int open_beneath(int root, const std::string& path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;  // openat2 refuses a mode without O_CREAT
  how.resolve = RESOLVE_BENEATH;
  const int fd = static_cast<int>(syscall(SYS_openat2, root, path.c_str(), &how, sizeof how));
  if (fd >= 0 || errno != ENOSYS) return fd;
  return open_beneath_by_walking(root, path, flags, mode);
}

int open_beneath_by_walking(int root, const std::string& path, int flags, mode_t mode) {
  if (!path.empty() && path.front() == '/') return fail(EXDEV);
  std::deque<std::string> names;
  push_names_front(names, path);
  Walk walk(root);
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (walk.at_root()) return fail(EXDEV);
      walk.leave();
      continue;
    }
    char target[PATH_MAX];
    const ssize_t length = readlinkat(walk.current(), name.c_str(), target, sizeof target - 1);
    if (length >= 0) {
      if (++links > MAX_LINKS) return fail(ELOOP);
      target[length] = '\0';
      if (target[0] == '/') return fail(EXDEV);
      push_names_front(names, target);  // the link's target, walked from the link's own directory
      continue;
    }
    // EINVAL: a name that is no link; ENOENT: none yet, which only the last name may be (created).
    if (errno != EINVAL && errno != ENOENT) return -1;
    // Opened without following a link, so a name swapped for a link since it was read is refused
    // rather than followed.
    if (names.empty()) return openat(walk.current(), name.c_str(), flags | O_NOFOLLOW, mode);
    const int fd = openat(walk.current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    walk.enter(fd);
  }
  // The path ends at a directory (the root itself, or after a "..").
  return openat(walk.current(), ".", flags, mode);
}

}  // namespace pc
