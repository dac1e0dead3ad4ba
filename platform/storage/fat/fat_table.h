// The file allocation table, held in memory and written back to every copy on the disk.
//
// Changes collect until `commit` writes the sectors they touched to each FAT in turn; `discard`
// returns the table to the state of the last commit that succeeded. Every operation of the file
// system that changes the table ends with one of the two, so the FATs hold the state before or
// after an operation; a commit the disk failed part of the way is made good by the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/storage/fat/fat_boot_sector.h"
#include "platform/storage/sector_device.h"

namespace pc {

class FatTable {
 public:
  static constexpr uint32_t FREE = 0;

  // The first FAT read from `device`.
  static std::optional<FatTable> load(SectorDevice& device, const FatLayout& layout, SectorResult& result);

  // The entry of `cluster`: FREE, the next cluster of a chain, or an end or bad-cluster mark.
  uint32_t entry(uint32_t cluster) const;
  // The cluster after `cluster` in its chain, or none at its end (a mark, or a link that leads
  // out of the data area on a damaged disk).
  std::optional<uint32_t> next(uint32_t cluster) const;

  // Up to `count` free clusters linked into a chain that ends with the end mark; when `after` is
  // a cluster, the chain is linked behind it. Fewer when the disk has fewer free.
  std::vector<uint32_t> allocate(uint32_t after, uint32_t count);
  // Frees the chain from `first` (cluster 0: nothing).
  void free_chain(uint32_t first);
  // Ends the chain at `last` and frees what followed it.
  void cut_after(uint32_t last);

  uint32_t free_clusters() const { return free_count_; }
  bool valid_cluster(uint32_t cluster) const { return cluster >= 2 && cluster <= layout_.highest_cluster(); }

  SectorResult commit(SectorDevice& device);
  void discard();

 private:
  explicit FatTable(const FatLayout& layout) : layout_(layout) {}
  void set(uint32_t cluster, uint32_t value);
  uint32_t end_mark() const { return layout_.fat16 ? 0xFFFF : 0x0FFF; }
  uint32_t count_free() const;

  FatLayout layout_;
  std::vector<uint8_t> bytes_;    // the table as changed
  std::vector<uint8_t> on_disk_;  // the table as the disk holds it
  std::set<uint32_t> dirty_;      // sectors of the table that differ from the disk
  uint32_t free_count_ = 0;
  uint32_t search_from_ = 2;  // where the next free cluster is looked for first
};

}  // namespace pc
