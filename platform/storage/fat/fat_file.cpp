#include "platform/storage/fat/fat_file.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_errors.h"

namespace pc {

FatFile::FatFile(std::shared_ptr<FatVolume> volume, std::shared_ptr<FatFileState> state, OpenMode mode)
    : volume_(std::move(volume)), state_(std::move(state)), mode_(mode) {}

FatFile::~FatFile() {
  if (!closed_) close();
}

std::optional<uint32_t> FatFile::cluster_at(uint32_t index) {
  const FatTable& table = volume_->table;
  uint32_t at = 0;
  uint32_t cluster = state_->entry.first_cluster;
  if (state_->cursor_cluster != 0 && state_->cursor_index <= index) {
    at = state_->cursor_index;
    cluster = state_->cursor_cluster;
  }
  if (!table.valid_cluster(cluster)) return std::nullopt;
  for (; at < index; ++at) {
    const std::optional<uint32_t> next = table.next(cluster);
    if (!next) return std::nullopt;
    cluster = *next;
  }
  state_->cursor_index = index;
  state_->cursor_cluster = cluster;
  return cluster;
}

void FatFile::chain_end(uint32_t& length, uint32_t& last) {
  length = 0;
  last = 0;
  uint32_t cluster = state_->entry.first_cluster;
  const FatTable& table = volume_->table;
  if (!table.valid_cluster(cluster)) return;
  // No chain is longer than the data area; a longer one is a loop on a damaged disk.
  for (length = 1; length < volume_->layout.cluster_count; ++length) {
    const std::optional<uint32_t> next = table.next(cluster);
    if (!next) break;
    cluster = *next;
  }
  last = cluster;
}

SectorResult FatFile::read_bytes(uint32_t from, std::span<uint8_t> out) {
  const FatLayout& l = volume_->layout;
  std::vector<uint8_t> sector;
  size_t done = 0;
  while (done < out.size()) {
    const uint32_t pos = from + static_cast<uint32_t>(done);
    const std::optional<uint32_t> cluster = cluster_at(pos / l.cluster_bytes());
    if (!cluster) return SectorResult::sector_not_found;  // the chain ends before the file's size
    const uint32_t in_cluster = pos % l.cluster_bytes();
    const uint32_t sector_no = l.cluster_sector(*cluster) + in_cluster / l.bytes_per_sector;
    const uint32_t in_sector = in_cluster % l.bytes_per_sector;
    const size_t left = out.size() - done;
    if (in_sector == 0 && left >= l.bytes_per_sector) {
      // Whole sectors straight into the caller's buffer, as many as this cluster holds in a row.
      const uint32_t run = std::min<uint32_t>(static_cast<uint32_t>(left / l.bytes_per_sector),
                                              l.sectors_per_cluster - in_cluster / l.bytes_per_sector);
      const size_t bytes = size_t{run} * l.bytes_per_sector;
      if (SectorResult r = volume_->device->read(sector_no, out.subspan(done, bytes)); r != SectorResult::ok) return r;
      done += bytes;
      continue;
    }
    sector.resize(l.bytes_per_sector);
    if (SectorResult r = volume_->device->read(sector_no, sector); r != SectorResult::ok) return r;
    const size_t bytes = std::min<size_t>(left, l.bytes_per_sector - in_sector);
    std::copy_n(sector.begin() + in_sector, bytes, out.begin() + static_cast<ptrdiff_t>(done));
    done += bytes;
  }
  return SectorResult::ok;
}

SectorResult FatFile::write_bytes(uint32_t from, const uint8_t* data, uint32_t count) {
  const FatLayout& l = volume_->layout;
  std::vector<uint8_t> sector(l.bytes_per_sector);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t pos = from + done;
    const std::optional<uint32_t> cluster = cluster_at(pos / l.cluster_bytes());
    if (!cluster) return SectorResult::io_error;  // put() allocated the chain; a gap is a fault of ours
    const uint32_t in_cluster = pos % l.cluster_bytes();
    const uint32_t sector_no = l.cluster_sector(*cluster) + in_cluster / l.bytes_per_sector;
    const uint32_t in_sector = in_cluster % l.bytes_per_sector;
    const uint32_t left = count - done;
    if (data && in_sector == 0 && left >= l.bytes_per_sector) {
      const uint32_t run =
          std::min<uint32_t>(left / l.bytes_per_sector, l.sectors_per_cluster - in_cluster / l.bytes_per_sector);
      const size_t bytes = size_t{run} * l.bytes_per_sector;
      if (SectorResult r = volume_->device->write(sector_no, {data + done, bytes}); r != SectorResult::ok) return r;
      done += static_cast<uint32_t>(bytes);
      continue;
    }
    // Part of a sector (or a sector of zeros): keep the bytes of the file around it.
    const uint32_t bytes = std::min(left, l.bytes_per_sector - in_sector);
    const bool holds_file_data = pos - in_sector < state_->entry.size;
    if (holds_file_data && bytes < l.bytes_per_sector) {
      if (SectorResult r = volume_->device->read(sector_no, sector); r != SectorResult::ok) return r;
    } else {
      std::fill(sector.begin(), sector.end(), 0);
    }
    if (data) {
      std::copy_n(data + done, bytes, sector.begin() + in_sector);
    } else {
      std::fill_n(sector.begin() + in_sector, bytes, 0);
    }
    if (SectorResult r = volume_->device->write(sector_no, sector); r != SectorResult::ok) return r;
    done += bytes;
  }
  return SectorResult::ok;
}

DosStatus FatFile::put(uint32_t start, const uint8_t* data, uint32_t count, uint32_t& end) {
  end = start;
  FatTable& table = volume_->table;
  const uint32_t old_size = state_->entry.size;
  const uint32_t old_first = state_->entry.first_cluster;
  const uint32_t cluster_bytes = volume_->layout.cluster_bytes();
  const uint32_t wanted_end = start + count;  // the caller keeps it within 4 GB

  uint32_t length = 0;
  uint32_t last = 0;
  chain_end(length, last);
  const uint64_t needed = (uint64_t{wanted_end} + cluster_bytes - 1) / cluster_bytes;
  std::vector<uint32_t> added;
  if (needed > length) added = table.allocate(last, static_cast<uint32_t>(needed - length));
  const uint64_t room = (uint64_t{length} + added.size()) * cluster_bytes;
  const bool reaches_start = count > 0 ? room > start : room >= start;
  if (!reaches_start) {
    table.discard();  // the disk is full before the place the write starts: nothing is written
    return {};
  }
  if (length == 0 && !added.empty()) state_->entry.first_cluster = added.front();
  const uint32_t fits_end = static_cast<uint32_t>(std::min<uint64_t>(wanted_end, room));

  SectorResult r = SectorResult::ok;
  if (start > old_size) r = write_bytes(old_size, nullptr, start - old_size);
  if (r == SectorResult::ok) r = write_bytes(start, data, fits_end - start);
  if (r == SectorResult::ok && !added.empty()) r = table.commit(*volume_->device);
  if (r != SectorResult::ok) {
    table.discard();
    state_->entry.first_cluster = old_first;
    forget_cursor();
    return write_failure(r);
  }
  state_->entry.size = std::max(old_size, fits_end);
  state_->modified = true;
  end = fits_end;
  return {};
}

DosStatus FatFile::truncate(uint32_t size) {
  FatTable& table = volume_->table;
  const uint32_t keep = (size + volume_->layout.cluster_bytes() - 1) / volume_->layout.cluster_bytes();
  const uint32_t old_first = state_->entry.first_cluster;
  if (keep == 0) {
    table.free_chain(old_first);
  } else if (const std::optional<uint32_t> last = cluster_at(keep - 1)) {
    table.cut_after(*last);
  }
  forget_cursor();
  if (SectorResult r = table.commit(*volume_->device); r != SectorResult::ok) {
    table.discard();
    return write_failure(r);
  }
  if (keep == 0) state_->entry.first_cluster = 0;
  state_->entry.size = size;
  state_->modified = true;
  return {};
}

DosStatus FatFile::read(std::span<uint8_t> out, uint16_t& done) {
  done = 0;
  if (closed_) return error_status(dos_error::INVALID_HANDLE);
  if (state_->removed || mode_ == OpenMode::write) return error_status(dos_error::ACCESS_DENIED);
  const uint32_t size = state_->entry.size;
  if (position_ >= size) return {};
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>({out.size(), size - position_, UINT16_MAX}));
  if (SectorResult r = read_bytes(position_, out.first(count)); r != SectorResult::ok) return read_failure(r);
  position_ += count;
  done = static_cast<uint16_t>(count);
  return {};
}

DosStatus FatFile::write(std::span<const uint8_t> in, uint16_t& done) {
  done = 0;
  if (closed_) return error_status(dos_error::INVALID_HANDLE);
  if (state_->removed || mode_ == OpenMode::read) return error_status(dos_error::ACCESS_DENIED);
  if (volume_->device->read_only()) return critical_status(CriticalError::write_protected);
  if (in.empty()) {
    // A write of no bytes sets the file's size to the file pointer, shortening or extending it.
    if (position_ < state_->entry.size) return truncate(position_);
    uint32_t end = 0;
    return position_ > state_->entry.size ? put(position_, nullptr, 0, end) : DosStatus{};
  }
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>({in.size(), UINT32_MAX - position_, UINT16_MAX}));
  uint32_t end = position_;
  if (count > 0) {
    if (DosStatus s = put(position_, in.data(), count, end); !s.ok()) return s;
  }
  done = static_cast<uint16_t>(end - position_);
  position_ = end;
  return {};
}

DosStatus FatFile::seek(int32_t offset, SeekOrigin origin, uint32_t& position) {
  if (closed_) return error_status(dos_error::INVALID_HANDLE);
  uint32_t base = 0;
  if (origin == SeekOrigin::current) base = position_;
  if (origin == SeekOrigin::end) base = state_->entry.size;
  // DOS's file pointer is 32 bits and wraps; a pointer beyond the end reads nothing, and a write
  // there first fills the gap with zeros.
  position_ = base + static_cast<uint32_t>(offset);
  position = position_;
  return {};
}

DosStatus FatFile::close() {
  if (closed_) return error_status(dos_error::INVALID_HANDLE);
  if (state_->removed || !state_->modified) {
    closed_ = true;
    return {};
  }
  // A close the disk fails leaves the handle open, so that dropping it tries once more.
  if (volume_->device->read_only()) return critical_status(CriticalError::write_protected);
  const FatStamp stamp = volume_->stamp();
  FatEntry entry = state_->entry;
  entry.date = stamp.date;
  entry.time = stamp.time;
  entry.attributes |= fat_attribute::ARCHIVE;
  if (SectorResult r = volume_->directories.write_entry(state_->slot, entry); r != SectorResult::ok) {
    return write_failure(r);
  }
  state_->entry = entry;
  state_->modified = false;
  closed_ = true;
  return write_failure(volume_->device->flush());
}

}  // namespace pc
