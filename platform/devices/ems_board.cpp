#include "platform/devices/ems_board.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/memory.h"

namespace pc {

namespace {

// The protection the PC's memory is mapped with, so that code may run from a mapped page too.
constexpr int FRAME_PROTECTION = PROT_READ | PROT_WRITE | PROT_EXEC;

uint32_t physical_page_linear(uint8_t physical_page) {
  return Memory::linear(EMS_PAGE_FRAME_SEGMENT, 0) + physical_page * EMS_PAGE_BYTES;
}

}  // namespace

EmsBoard::EmsBoard(Memory& memory, uint16_t total_pages, uint16_t pages_in_use)
    : memory_(memory), total_pages_(total_pages), page_taken_(total_pages, false), handles_(EMS_HANDLES) {
  if (total_pages == 0 || total_pages > EMS_MAX_PAGES) {
    throw std::invalid_argument("an expanded-memory board holds 1 to 2048 pages of 16K");
  }
  if (pages_in_use > total_pages) throw std::invalid_argument("more expanded-memory pages in use than the board holds");
  fd_ = memfd_create("pc-ems-board", 0);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create for the EMS board");
  if (ftruncate(fd_, off_t{total_pages} * EMS_PAGE_BYTES) != 0) {
    const int error = errno;
    close(fd_);
    throw std::system_error(error, std::generic_category(), "ftruncate of the EMS board");
  }
  std::vector<uint16_t>& system_pages = handles_[0].emplace();
  for (uint16_t p = 0; p < pages_in_use; ++p) {
    page_taken_[p] = true;
    system_pages.push_back(p);
  }
}

// The frame shows the PC's own memory again, so that nothing of the board outlives it.
EmsBoard::~EmsBoard() {
  for (uint8_t p = 0; p < EMS_PHYSICAL_PAGES; ++p) {
    if (registers_[p]) show(p, std::nullopt);
  }
  close(fd_);
}

uint16_t EmsBoard::free_pages() const {
  return static_cast<uint16_t>(std::count(page_taken_.begin(), page_taken_.end(), false));
}

EmsAllocation EmsBoard::allocate(uint16_t pages) {
  if (pages == 0) return {EmsStatus::zero_pages_requested, 0};
  if (pages > total_pages_) return {EmsStatus::more_pages_than_installed, 0};
  if (pages > free_pages()) return {EmsStatus::more_pages_than_free, 0};
  uint16_t handle = 1;
  while (handle < EMS_HANDLES && handles_[handle]) ++handle;
  if (handle == EMS_HANDLES) return {EmsStatus::no_free_handle, 0};
  std::vector<uint16_t>& owned = handles_[handle].emplace();
  for (uint16_t p = 0; owned.size() < pages; ++p) {
    if (page_taken_[p]) continue;
    page_taken_[p] = true;
    owned.push_back(p);
  }
  return {EmsStatus::ok, handle};
}

EmsStatus EmsBoard::release(uint16_t handle) {
  if (!open(handle)) return EmsStatus::invalid_handle;
  for (const uint16_t page : *handles_[handle]) {
    page_taken_[page] = false;
    for (uint8_t p = 0; p < EMS_PHYSICAL_PAGES; ++p) {
      if (registers_[p] == page) show(p, std::nullopt);
    }
  }
  if (handle == 0) {
    handles_[0]->clear();
  } else {
    handles_[handle].reset();
  }
  return EmsStatus::ok;
}

EmsStatus EmsBoard::map(uint16_t handle, uint16_t logical_page, uint8_t physical_page) {
  if (!open(handle)) return EmsStatus::invalid_handle;
  if (physical_page >= EMS_PHYSICAL_PAGES) return EmsStatus::physical_page_out_of_range;
  std::optional<uint16_t> board_page;
  if (logical_page != EMS_UNMAP_PAGE) {
    const std::vector<uint16_t>& owned = *handles_[handle];
    if (logical_page >= owned.size()) return EmsStatus::logical_page_out_of_range;
    board_page = owned[logical_page];
  }
  return show(physical_page, board_page) ? EmsStatus::ok : EmsStatus::internal_error;
}

// One mmap over the physical page: the board's page, or the PC's own memory file at that address.
bool EmsBoard::show(uint8_t physical_page, std::optional<uint16_t> board_page) {
  const uint32_t linear = physical_page_linear(physical_page);
  const int fd = board_page ? fd_ : memory_.fd();
  const off_t offset = board_page ? off_t{*board_page} * EMS_PAGE_BYTES : off_t{linear};
  void* const at = mmap(memory_.at(linear), EMS_PAGE_BYTES, FRAME_PROTECTION, MAP_SHARED | MAP_FIXED, fd, offset);
  if (at == MAP_FAILED) return false;
  registers_[physical_page] = board_page;
  return true;
}

}  // namespace pc
