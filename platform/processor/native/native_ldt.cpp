#include "platform/processor/native/native_ldt.h"

#include <asm/ldt.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

namespace pc::native {

namespace {

constexpr uint16_t PAIR_COUNT = LDT_ENTRIES / 2;

// The LDT belongs to the process, so several engines (and tests) share it. This is the one piece
// of process-wide state of the segment tables: which pairs are taken, behind a lock.
struct PairAllocator {
  std::mutex lock;
  std::bitset<PAIR_COUNT> taken;
};

PairAllocator& pair_allocator() {
  static PairAllocator allocator;
  return allocator;
}

int write_descriptor(const user_desc& desc) {
  // Function 0x11 writes an entry in the current format.
  return static_cast<int>(syscall(SYS_modify_ldt, 0x11, &desc, sizeof desc));
}

user_desc segment_descriptor(unsigned entry, uint32_t base, SegmentKind kind) {
  user_desc d{};
  d.entry_number = entry;
  d.base_addr = base;
  d.limit = 0xFFFF;
  d.seg_32bit = 0;
  d.contents = kind == SegmentKind::code ? MODIFY_LDT_CONTENTS_CODE : MODIFY_LDT_CONTENTS_DATA;
  d.read_exec_only = 0;  // data: writable; code: readable
  d.limit_in_pages = 0;
  d.seg_not_present = 0;
  d.useable = 1;
  return d;
}

user_desc empty_descriptor(unsigned entry) {
  user_desc d{};
  d.entry_number = entry;
  d.read_exec_only = 1;
  d.seg_not_present = 1;
  return d;
}

void release_pair(uint16_t pair) {
  write_descriptor(empty_descriptor(2u * pair));
  write_descriptor(empty_descriptor(2u * pair + 1));
  PairAllocator& a = pair_allocator();
  std::lock_guard guard(a.lock);
  a.taken.reset(pair);
}

uint16_t acquire_pair() {
  PairAllocator& a = pair_allocator();
  std::lock_guard guard(a.lock);
  for (uint16_t p = 0; p < PAIR_COUNT; ++p) {
    if (!a.taken.test(p)) {
      a.taken.set(p);
      return p;
    }
  }
  throw std::runtime_error("native engine: the LDT has no free entries for another segment");
}

constexpr uint16_t selector_of_entry(unsigned entry) { return static_cast<uint16_t>((entry << 3) | 7); }

}  // namespace

std::optional<std::string> ldt_refusal() {
  // Entries are only written by a successful probe, so a kernel that refuses leaves the LDT
  // untouched.
  const uint16_t pair = acquire_pair();
  const auto probe = [pair](bool seg_32bit) {
    user_desc d = segment_descriptor(2u * pair, 0, SegmentKind::data);
    d.seg_32bit = seg_32bit ? 1 : 0;
    return write_descriptor(d) == 0 ? 0 : errno;
  };
  const int error = probe(false);
  const int error_32bit = error == EINVAL ? probe(true) : EINVAL;
  release_pair(pair);
  switch (error) {
    case 0: return std::nullopt;
    case ENOSYS: return "modify_ldt answers ENOSYS: the kernel is built without it, or a filter hides it";
    case EPERM: return "modify_ldt answers EPERM: a seccomp filter or security policy forbids it";
    case EINVAL:
      // A kernel built without 16-bit segment support refuses only those.
      if (error_32bit == 0) return "modify_ldt refuses 16-bit segments: the kernel is built without them";
      break;
    default: break;
  }
  throw std::system_error(error, std::generic_category(), "modify_ldt of a 16-bit data segment");
}

namespace {

template <typename T>
T* zeroed_table(size_t entries) {
  void* table = std::calloc(entries, sizeof(T));
  if (table == nullptr) throw std::bad_alloc();
  return static_cast<T*>(table);
}

}  // namespace

SegmentTable::SegmentTable(uint32_t memory_base)
    : memory_base_(memory_base),
      pair_of_segment_(zeroed_table<uint16_t>(0x10000)),
      segment_of_pair_(zeroed_table<uint32_t>(PAIR_COUNT)) {}

SegmentTable::~SegmentTable() {
  for (uint16_t pair : pairs_) release_pair(pair);
}

uint16_t SegmentTable::selector(uint16_t segment, SegmentKind kind) {
  return selector_of_entry(2u * pair_for(segment) + (kind == SegmentKind::code ? 1 : 0));
}

uint16_t SegmentTable::pair_for(uint16_t segment) {
  if (pair_of_segment_[segment] != 0) return static_cast<uint16_t>(pair_of_segment_[segment] - 1);
  const uint16_t pair = acquire_pair();
  const uint32_t base = memory_base_ + segment * 16u;
  descriptors_written_ += 2;
  if (write_descriptor(segment_descriptor(2u * pair, base, SegmentKind::data)) != 0 ||
      write_descriptor(segment_descriptor(2u * pair + 1, base, SegmentKind::code)) != 0) {
    const int error = errno;
    release_pair(pair);
    throw std::system_error(error, std::generic_category(), "modify_ldt");
  }
  pairs_.push_back(pair);
  pair_of_segment_[segment] = static_cast<uint16_t>(pair + 1);
  segment_of_pair_[pair] = segment + 1u;
  return pair;
}

std::optional<uint16_t> SegmentTable::segment_of(uint16_t selector) const {
  if (!is_ldt_selector(selector)) return std::nullopt;
  const uint32_t segment = segment_of_pair_[selector >> 4];
  if (segment == 0) return std::nullopt;
  return static_cast<uint16_t>(segment - 1);
}

}  // namespace pc::native
