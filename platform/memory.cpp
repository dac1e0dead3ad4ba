#include "memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pc {

Memory::Memory() {
  fd_ = memfd_create("pc-memory", 0);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
  if (ftruncate(fd_, SIZE) != 0) throw std::system_error(errno, std::generic_category(), "ftruncate");
  map();
}

Memory::Memory(int fd) : fd_(fd) { map(); }

// MAP_32BIT keeps the space below 2 GB, where a 16-bit segment descriptor's 32-bit base reaches.
void Memory::map() {
  void* p = mmap(nullptr, SIZE, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_SHARED | MAP_32BIT, fd_, 0);
  if (p == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap of the PC's memory");
  base_ = static_cast<uint8_t*>(p);
}

Memory::~Memory() {
  if (base_) munmap(base_, SIZE);
  if (fd_ >= 0) close(fd_);
}

}  // namespace pc
