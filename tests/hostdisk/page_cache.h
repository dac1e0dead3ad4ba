// What of a host file the host's page cache holds, for the tests that a read or a close left
// nothing there.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test {

// A file system whose files live in memory, where no page can leave the cache.
inline bool in_memory(const std::string& path) {
  struct statfs info {};
  return statfs(path.c_str(), &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// How many of the file's pages are in the cache (mincore on a mapping, which loads none).
inline size_t cached_pages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const off_t size = lseek(fd, 0, SEEK_END);
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return SIZE_MAX;
  const size_t page = sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((size + page - 1) / page);
  mincore(map, size, resident.data());
  munmap(map, size);
  return std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
}

}  // namespace test
