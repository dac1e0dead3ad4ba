#include "platform/storage/sectors/image_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace pc {

namespace {

// The process holding a flock lock on the file, from /proc/locks ("1: FLOCK ADVISORY WRITE
// 4242 fe:00:123456 0 EOF"; lines with "->" are waiters). None when the host does not say.
std::optional<pid_t> flock_holder(int fd, bool& holder_writes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  char file_id[64];
  std::snprintf(file_id, sizeof file_id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, id;
    fields >> number >> kind;
    if (kind == "->") continue;
    fields >> advisory >> mode >> pid >> id;
    if (kind != "FLOCK" || id != file_id) continue;
    holder_writes = mode == "WRITE";
    char* end = nullptr;
    const long n = std::strtol(pid.c_str(), &end, 10);
    if (end != pid.c_str() && *end == '\0' && n > 0) return static_cast<pid_t>(n);
  }
  return std::nullopt;
}

// "zorab23 (process 4242)", the program's name from /proc; "process 4242" without it.
std::string described(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  const std::string process = "process " + std::to_string(pid);
  return name.empty() ? process : name + " (" + process + ")";
}

}  // namespace

std::string lock_image(int fd, bool exclusive) {
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return {};
  if (errno != EWOULDBLOCK) return std::string("cannot lock it: ") + std::strerror(errno);
  bool holder_writes = true;
  const std::optional<pid_t> holder = flock_holder(fd, holder_writes);
  // This PC itself (one image behind two of its drives, or a drive and a hard disk), or our
  // parent PC, which waits for this child program.
  if (holder && (*holder == getpid() || *holder == getppid())) return {};
  const std::string who = holder ? described(*holder) : "another program";
  if (holder_writes) return "in use by " + who + ", which may write it: two PCs never use one image while one writes";
  return "in use by " + who + ", which reads it: a second PC may only read it too (image:PATH,readonly)";
}

}  // namespace pc
