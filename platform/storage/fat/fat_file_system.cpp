#include "platform/storage/fat/fat_file_system.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/storage/fat/fat_file.h"

namespace pc {

namespace {

uint16_t clamp16(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, UINT16_MAX)); }

bool is_file(const FatEntry& entry) { return !entry.is_directory(); }

}  // namespace

std::unique_ptr<FatFileSystem> FatFileSystem::mount(std::unique_ptr<SectorDevice> device, FatClock now,
                                                    std::string& error) {
  // The boot sector's 512 bytes, in as many sectors as hold them (one but on disks of small sectors).
  const uint32_t sector_bytes = device->sector_bytes();
  std::vector<uint8_t> boot(sector_bytes == 0 ? 0 : size_t{(512 + sector_bytes - 1) / sector_bytes} * sector_bytes);
  if (boot.empty() || device->read(0, boot) != SectorResult::ok) {
    error = "the boot sector cannot be read";
    return nullptr;
  }
  const std::optional<FatLayout> layout = read_fat_layout(boot, device->sector_bytes(), device->sector_count());
  if (!layout) {
    error = "no FAT12 or FAT16 file system";
    return nullptr;
  }
  SectorResult result{};
  std::optional<FatTable> table = FatTable::load(*device, *layout, result);
  if (!table) {
    error = "the FAT cannot be read";
    return nullptr;
  }
  auto volume = std::make_shared<FatVolume>(std::move(device), *layout, std::move(*table), std::move(now));
  return std::unique_ptr<FatFileSystem>(new FatFileSystem(std::move(volume)));
}

DosStatus FatFileSystem::walk(const DosPathParts& path, size_t count, uint32_t& directory) {
  directory = ROOT_DIRECTORY;
  for (size_t i = 0; i < count; ++i) {
    std::optional<FoundEntry> found;
    if (SectorResult r = volume_->directories.find(directory, fat_name(path[i]), found); r != SectorResult::ok) {
      return read_failure(r);
    }
    if (!found || !found->entry.is_directory() || !volume_->table.valid_cluster(found->entry.first_cluster)) {
      return error_status(dos_error::PATH_NOT_FOUND);
    }
    directory = found->entry.first_cluster;
  }
  return {};
}

DosStatus FatFileSystem::look_up(const DosPathParts& path, uint32_t& directory, std::optional<FoundEntry>& found) {
  found.reset();
  if (path.empty()) return error_status(dos_error::PATH_NOT_FOUND);  // the root is no file
  if (DosStatus s = walk(path, path.size() - 1, directory); !s.ok()) return s;
  return read_failure(volume_->directories.find(directory, fat_name(path.back()), found));
}

DosStatus FatFileSystem::free_slot(uint32_t directory, FatSlot& slot) {
  std::optional<FatSlot> free;
  if (SectorResult r = volume_->directories.find_free(directory, free); r != SectorResult::ok) return read_failure(r);
  if (free) {
    slot = *free;
    return {};
  }
  // The root directory has a fixed size; a full one refuses the file, as DOS does.
  if (directory == ROOT_DIRECTORY) return error_status(dos_error::ACCESS_DENIED);
  FatTable& table = volume_->table;
  const FatLayout& l = volume_->layout;
  uint32_t last = directory;
  for (uint32_t steps = 0; steps < l.cluster_count; ++steps) {
    const std::optional<uint32_t> next = table.next(last);
    if (!next) break;
    last = *next;
  }
  const std::vector<uint32_t> added = table.allocate(last, 1);
  if (added.empty()) return error_status(dos_error::ACCESS_DENIED);
  // The new cluster holds no entries (all zero) before the FAT links it to the directory.
  const std::vector<uint8_t> zeros(l.cluster_bytes(), 0);
  SectorResult r = volume_->device->write(l.cluster_sector(added.front()), zeros);
  if (r == SectorResult::ok) r = table.commit(*volume_->device);
  if (r != SectorResult::ok) {
    table.discard();
    return write_failure(r);
  }
  slot = FatSlot{l.cluster_sector(added.front()), 0};
  return {};
}

DosStatus FatFileSystem::create(const DosPathParts& path, uint8_t attributes, std::unique_ptr<DriveFile>& file) {
  uint32_t directory = ROOT_DIRECTORY;
  std::optional<FoundEntry> found;
  if (DosStatus s = look_up(path, directory, found); !s.ok()) return s;
  // No directory or volume label is made here, nor a file put in place of one, nor a read-only file emptied.
  const bool not_a_file = (attributes & (fat_attribute::VOLUME | fat_attribute::DIRECTORY)) != 0;
  if (not_a_file || (found && (!is_file(found->entry) || (found->entry.attributes & fat_attribute::READ_ONLY)))) {
    return error_status(dos_error::ACCESS_DENIED);
  }
  if (volume_->device->read_only()) return critical_status(CriticalError::write_protected);

  const FatStamp stamp = volume_->stamp();
  FatEntry entry;
  entry.name = fat_name(path.back());
  entry.attributes = attributes | fat_attribute::ARCHIVE;
  entry.date = stamp.date;
  entry.time = stamp.time;
  FatSlot slot;
  if (found) {
    // An existing file is cut to nothing: the entry first, so that a failure after it leaves
    // clusters that no file uses, never a file that uses free clusters. The freed clusters stay
    // free in the table when the FAT cannot be written; the next commit writes them.
    slot = found->slot;
    std::shared_ptr<FatFileState> open = volume_->open_file(slot);
    const uint32_t old_first = open ? open->entry.first_cluster : found->entry.first_cluster;
    if (SectorResult r = volume_->directories.write_entry(slot, entry); r != SectorResult::ok) return write_failure(r);
    if (open) {
      // Handles still open on the old file now see the empty one.
      open->entry = entry;
      open->modified = false;
      open->cursor_cluster = 0;
    }
    volume_->table.free_chain(old_first);
    if (SectorResult r = volume_->table.commit(*volume_->device); r != SectorResult::ok) return write_failure(r);
  } else {
    if (DosStatus s = free_slot(directory, slot); !s.ok()) return s;
    if (SectorResult r = volume_->directories.write_entry(slot, entry); r != SectorResult::ok) return write_failure(r);
  }
  file = std::make_unique<FatFile>(volume_, volume_->file_state(FoundEntry{slot, entry}), OpenMode::read_write);
  return {};
}

DosStatus FatFileSystem::open(const DosPathParts& path, OpenMode mode, std::unique_ptr<DriveFile>& file) {
  uint32_t directory = ROOT_DIRECTORY;
  std::optional<FoundEntry> found;
  if (DosStatus s = look_up(path, directory, found); !s.ok()) return s;
  if (!found) return error_status(dos_error::FILE_NOT_FOUND);
  if (!is_file(found->entry)) return error_status(dos_error::ACCESS_DENIED);
  if (mode != OpenMode::read && (found->entry.attributes & fat_attribute::READ_ONLY))
    return error_status(dos_error::ACCESS_DENIED);
  file = std::make_unique<FatFile>(volume_, volume_->file_state(*found), mode);
  return {};
}

DosStatus FatFileSystem::remove(const DosPathParts& path) {
  uint32_t directory = ROOT_DIRECTORY;
  std::optional<FoundEntry> found;
  if (DosStatus s = look_up(path, directory, found); !s.ok()) return s;
  if (!found) return error_status(dos_error::FILE_NOT_FOUND);
  if (!is_file(found->entry) || (found->entry.attributes & fat_attribute::READ_ONLY)) {
    return error_status(dos_error::ACCESS_DENIED);
  }
  if (volume_->device->read_only()) return critical_status(CriticalError::write_protected);
  // The entry goes first: a failure after it leaves clusters that no file uses (free in the
  // table, and written so by the next commit).
  std::shared_ptr<FatFileState> open = volume_->open_file(found->slot);
  const uint32_t first = open ? open->entry.first_cluster : found->entry.first_cluster;
  if (SectorResult r = volume_->directories.mark_deleted(found->slot); r != SectorResult::ok) return write_failure(r);
  if (open) open->removed = true;  // its handles can no longer reach the clusters freed here
  volume_->open_files.erase(found->slot.key());
  volume_->table.free_chain(first);
  return write_failure(volume_->table.commit(*volume_->device));
}

bool FatFileSystem::is_directory(const DosPathParts& path) {
  uint32_t directory = ROOT_DIRECTORY;
  return walk(path, path.size(), directory).ok();
}

FreeSpace FatFileSystem::free_space() {
  const FatLayout& l = volume_->layout;
  return FreeSpace{l.sectors_per_cluster, clamp16(volume_->table.free_clusters()), l.bytes_per_sector,
                   clamp16(l.cluster_count)};
}

DriveGeometry FatFileSystem::geometry() {
  const FatLayout& l = volume_->layout;
  DriveGeometry g;
  g.bytes_per_sector = l.bytes_per_sector;
  g.sectors_per_cluster = l.sectors_per_cluster;
  g.reserved_sectors = l.reserved_sectors;
  g.fat_count = l.fat_count;
  g.root_entries = l.root_entries;
  g.first_data_sector = clamp16(l.first_data_sector);
  g.highest_cluster = clamp16(l.highest_cluster());
  g.sectors_per_fat = l.sectors_per_fat;
  g.first_directory_sector = clamp16(l.first_root_sector);
  g.media_descriptor = l.media_descriptor;
  return g;
}

}  // namespace pc
