// One open file of a FAT file system: reads and writes through the file's cluster chain, with
// the clusters a write needs allocated as it goes. Each write is whole on the disk before it
// answers: the data first, then the FAT that links them in; the directory entry (size, first
// cluster, time stamp) is written when the file is closed, as DOS writes it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/storage/drive_file_system.h"
#include "platform/storage/fat/fat_volume.h"

namespace pc {

class FatFile : public DriveFile {
 public:
  FatFile(std::shared_ptr<FatVolume> volume, std::shared_ptr<FatFileState> state, OpenMode mode);
  ~FatFile() override;  // a file dropped without close is closed

  DosStatus read(std::span<uint8_t> out, uint16_t& done) override;
  DosStatus write(std::span<const uint8_t> in, uint16_t& done) override;
  DosStatus seek(int32_t offset, SeekOrigin origin, uint32_t& position) override;
  DosStatus close() override;

 private:
  // Writes `count` bytes at `start` (from `data`, or zeros when it is null), filling any gap
  // after the end with zeros and allocating clusters; `end` is where the bytes that fit ended.
  DosStatus put(uint32_t start, const uint8_t* data, uint32_t count, uint32_t& end);
  DosStatus truncate(uint32_t size);
  SectorResult write_bytes(uint32_t from, const uint8_t* data, uint32_t count);
  SectorResult read_bytes(uint32_t from, std::span<uint8_t> out);
  // The cluster at place `index` of the file's chain.
  std::optional<uint32_t> cluster_at(uint32_t index);
  // The chain's length and its last cluster (0 for a file without clusters).
  void chain_end(uint32_t& length, uint32_t& last);
  void forget_cursor() { state_->cursor_cluster = 0; }

  std::shared_ptr<FatVolume> volume_;
  std::shared_ptr<FatFileState> state_;
  OpenMode mode_;
  uint32_t position_ = 0;
  bool closed_ = false;
};

}  // namespace pc
