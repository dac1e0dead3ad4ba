#include "memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/file_size_limit.h"

namespace pc {

Memory::Memory() {
  // Closed on exec: only a suite program gets it, passed on purpose (host_launcher.cpp).
  fd_ = memfd_create("pc-memory", MFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
  if (ftruncate(fd_, SIZE) != 0) {
    const int error = errno;
    close(fd_);
    throw std::runtime_error("the PC's memory file: " + file_size_failure(error, SIZE));
  }
  map();
}

Memory::Memory(int fd) : fd_(fd) { map(); }

// On x86-64, MAP_32BIT keeps the space below 2 GB, where a 16-bit segment descriptor's 32-bit
// base reaches. Elsewhere only the interpreter reaches it, from anywhere.
#if defined(__x86_64__)
constexpr int LOW_MAPPING = MAP_32BIT;
#else
constexpr int LOW_MAPPING = 0;
#endif

void Memory::map() {
  void* p = mmap(nullptr, SIZE, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_SHARED | LOW_MAPPING, fd_, 0);
  if (p == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap of the PC's memory");
  base_ = static_cast<uint8_t*>(p);
}

// A PC's memory is all there from power-on. The host's is not until a page is first touched, when
// the kernel allocates and clears it: a fault of a microsecond or two that would land in whatever
// program work touched the page first. Making all 272 pages resident takes about half a
// millisecond, too long for every start (a program on a terminal starts in about one and a half),
// so it is done when timed work is about to start: the stopwatch's start, after it has asked for
// the frame the work starts from, and the first call of 16-bit code. The kernel populates the
// pages in one call; an emulating host may take the call and do nothing, so each page is then
// also read once (a read: a child's mapping holds its parent's memory).
void Memory::populate() {
#ifdef MADV_POPULATE_WRITE
  madvise(base_, SIZE, MADV_POPULATE_WRITE);
#endif
  constexpr uint32_t SMALLEST_PAGE = 4096;
  for (uint32_t a = 0; a < SIZE; a += SMALLEST_PAGE) static_cast<void>(*static_cast<volatile uint8_t*>(base_ + a));
  resident_ = true;
}

Memory::~Memory() {
  if (base_) munmap(base_, SIZE);
  if (fd_ >= 0) close(fd_);
}

std::string Memory::read_string(FarPtr where, size_t max_bytes) const {
  // At offset FFF0h only 10h bytes remain, however large max_bytes is.
  const size_t room = std::min<size_t>(max_bytes, 0x10000u - where.offset);
  const uint8_t* start = at(where);
  const void* nul = std::memchr(start, 0, room);
  const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : room;
  return std::string(reinterpret_cast<const char*>(start), length);
}

}  // namespace pc
