#include "platform/storage/fat/fat_table.h"

#include <algorithm>

namespace pc {

std::optional<FatTable> FatTable::load(SectorDevice& device, const FatLayout& layout, SectorResult& result) {
  FatTable table(layout);
  table.bytes_.resize(size_t{layout.sectors_per_fat} * layout.bytes_per_sector);
  result = device.read(layout.reserved_sectors, table.bytes_);
  if (result != SectorResult::ok) return std::nullopt;
  table.on_disk_ = table.bytes_;
  table.free_count_ = table.count_free();
  return table;
}

uint32_t FatTable::entry(uint32_t cluster) const {
  if (layout_.fat16) return bytes_[cluster * 2] | (bytes_[cluster * 2 + 1] << 8);
  const size_t at = cluster + cluster / 2;
  const uint32_t pair = bytes_[at] | (bytes_[at + 1] << 8);
  return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
}

std::optional<uint32_t> FatTable::next(uint32_t cluster) const {
  const uint32_t link = entry(cluster);
  if (!valid_cluster(link)) return std::nullopt;  // end mark (FF8h-FFFh), bad cluster, or a damaged link
  return link;
}

void FatTable::set(uint32_t cluster, uint32_t value) {
  const uint32_t before = entry(cluster);
  if (before == FREE && value != FREE) --free_count_;
  if (before != FREE && value == FREE) ++free_count_;
  size_t at = 0;
  size_t width = 2;
  if (layout_.fat16) {
    at = cluster * 2;
    bytes_[at] = static_cast<uint8_t>(value);
    bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
  } else {
    // Two 12-bit entries share three bytes; an entry may straddle two sectors.
    at = cluster + cluster / 2;
    if (cluster & 1) {
      bytes_[at] = static_cast<uint8_t>((bytes_[at] & 0x0F) | ((value << 4) & 0xF0));
      bytes_[at + 1] = static_cast<uint8_t>(value >> 4);
    } else {
      bytes_[at] = static_cast<uint8_t>(value);
      bytes_[at + 1] = static_cast<uint8_t>((bytes_[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  }
  dirty_.insert(static_cast<uint32_t>(at / layout_.bytes_per_sector));
  dirty_.insert(static_cast<uint32_t>((at + width - 1) / layout_.bytes_per_sector));
}

uint32_t FatTable::count_free() const {
  uint32_t n = 0;
  for (uint32_t c = 2; c <= layout_.highest_cluster(); ++c) n += entry(c) == FREE;
  return n;
}

std::vector<uint32_t> FatTable::allocate(uint32_t after, uint32_t count) {
  std::vector<uint32_t> chain;
  const uint32_t clusters = layout_.cluster_count;
  uint32_t candidate = search_from_;
  for (uint32_t looked = 0; chain.size() < count && looked < clusters && free_count_ > 0; ++looked) {
    if (!valid_cluster(candidate)) candidate = 2;
    if (entry(candidate) == FREE) {
      set(candidate, end_mark());
      if (!chain.empty()) set(chain.back(), candidate);
      chain.push_back(candidate);
    }
    ++candidate;
  }
  if (!chain.empty()) {
    if (valid_cluster(after)) set(after, chain.front());
    search_from_ = valid_cluster(candidate) ? candidate : 2;
  }
  return chain;
}

void FatTable::free_chain(uint32_t first) {
  // A damaged disk may hold a loop; no chain is longer than the data area.
  uint32_t cluster = first;
  for (uint32_t steps = 0; valid_cluster(cluster) && steps < layout_.cluster_count; ++steps) {
    const uint32_t link = entry(cluster);
    if (link == FREE) break;
    set(cluster, FREE);
    cluster = link;
  }
  if (valid_cluster(first)) search_from_ = std::min(search_from_, first);
}

void FatTable::cut_after(uint32_t last) {
  const std::optional<uint32_t> rest = next(last);
  set(last, end_mark());
  if (rest) free_chain(*rest);
}

SectorResult FatTable::commit(SectorDevice& device) {
  const uint32_t bps = layout_.bytes_per_sector;
  // One FAT after the other: a disk that fails part of the way leaves one whole FAT, either the
  // second as it was or the first as it became, for a checker to repair the other from.
  for (uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    const uint32_t base = layout_.reserved_sectors + copy * uint32_t{layout_.sectors_per_fat};
    for (uint32_t sector : dirty_) {
      const std::span<const uint8_t> data(bytes_.data() + size_t{sector} * bps, bps);
      if (SectorResult r = device.write(base + sector, data); r != SectorResult::ok) return r;
    }
  }
  for (uint32_t sector : dirty_) {
    std::copy_n(bytes_.begin() + ptrdiff_t{sector} * bps, bps, on_disk_.begin() + ptrdiff_t{sector} * bps);
  }
  dirty_.clear();
  return SectorResult::ok;
}

void FatTable::discard() {
  for (uint32_t sector : dirty_) {
    const ptrdiff_t at = ptrdiff_t{sector} * layout_.bytes_per_sector;
    std::copy_n(on_disk_.begin() + at, layout_.bytes_per_sector, bytes_.begin() + at);
  }
  // The sectors stay marked: a commit that failed part of the way may have written some of them
  // to a FAT, and the next commit writes them all again as the table now holds them.
  free_count_ = count_free();
}

}  // namespace pc
