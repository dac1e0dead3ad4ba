#include "platform/storage/fat/fat_directory.h"

#include <algorithm>

namespace pc {

namespace {

constexpr uint32_t ENTRY_BYTES = 32;
constexpr uint8_t END_OF_ENTRIES = 0x00;
constexpr uint8_t DELETED = 0xE5;
constexpr uint8_t ESCAPED_E5 = 0x05;  // stands for a first character E5h, which would read as deleted

uint16_t word_at(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
void put_word(uint8_t* b, uint32_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

FatEntry decode(const uint8_t* b) {
  FatEntry e;
  std::copy_n(b, e.name.size(), e.name.begin());
  e.attributes = b[11];
  e.time = word_at(b + 22);
  e.date = word_at(b + 24);
  e.first_cluster = word_at(b + 26);
  e.size = word_at(b + 28) | (uint32_t{word_at(b + 30)} << 16);
  return e;
}

// Writes the fields DOS keeps; bytes 12-21 (reserved in DOS, creation times elsewhere) stay.
void encode(const FatEntry& e, uint8_t* b) {
  std::copy(e.name.begin(), e.name.end(), b);
  b[11] = e.attributes;
  put_word(b + 22, e.time);
  put_word(b + 24, e.date);
  put_word(b + 26, e.first_cluster);
  put_word(b + 28, e.size);
  put_word(b + 30, e.size >> 16);
}

// An entry a file name can match: in use, neither part of a long name nor the volume label.
bool names_a_file(const uint8_t* b) { return b[0] != DELETED && (b[11] & fat_attribute::VOLUME) == 0; }

}  // namespace

FatName fat_name(const DosName& name) {
  FatName out;
  out.fill(' ');
  const std::string& text = name.text;
  const size_t dot = text.find('.');
  const size_t name_chars = std::min<size_t>(dot == std::string::npos ? text.size() : dot, 8);
  std::copy_n(text.begin(), name_chars, out.begin());
  if (dot != std::string::npos) {
    const size_t extension_chars = std::min<size_t>(text.size() - dot - 1, 3);
    std::copy_n(text.begin() + static_cast<ptrdiff_t>(dot) + 1, extension_chars, out.begin() + 8);
  }
  if (out[0] == DELETED) out[0] = ESCAPED_E5;
  return out;
}

std::vector<uint32_t> FatDirectories::sectors(uint32_t directory) const {
  std::vector<uint32_t> list;
  if (directory == ROOT_DIRECTORY) {
    for (uint32_t s = 0; s < layout_.root_sectors; ++s) list.push_back(layout_.first_root_sector + s);
    return list;
  }
  std::optional<uint32_t> cluster = table_.valid_cluster(directory) ? std::optional(directory) : std::nullopt;
  for (uint32_t steps = 0; cluster && steps < layout_.cluster_count; ++steps) {
    for (uint32_t s = 0; s < layout_.sectors_per_cluster; ++s) list.push_back(layout_.cluster_sector(*cluster) + s);
    cluster = table_.next(*cluster);
  }
  return list;
}

SectorResult FatDirectories::find(uint32_t directory, const FatName& name, std::optional<FoundEntry>& found) {
  found.reset();
  std::vector<uint8_t> sector(layout_.bytes_per_sector);
  const uint32_t per_sector = layout_.bytes_per_sector / ENTRY_BYTES;
  for (uint32_t s : sectors(directory)) {
    if (SectorResult r = device_.read(s, sector); r != SectorResult::ok) return r;
    for (uint32_t i = 0; i < per_sector; ++i) {
      const uint8_t* b = sector.data() + size_t{i} * ENTRY_BYTES;
      if (b[0] == END_OF_ENTRIES) return SectorResult::ok;
      if (names_a_file(b) && std::equal(name.begin(), name.end(), b)) {
        found = FoundEntry{FatSlot{s, i}, decode(b)};
        return SectorResult::ok;
      }
    }
  }
  return SectorResult::ok;
}

SectorResult FatDirectories::find_free(uint32_t directory, std::optional<FatSlot>& slot) {
  slot.reset();
  std::vector<uint8_t> sector(layout_.bytes_per_sector);
  const uint32_t per_sector = layout_.bytes_per_sector / ENTRY_BYTES;
  for (uint32_t s : sectors(directory)) {
    if (SectorResult r = device_.read(s, sector); r != SectorResult::ok) return r;
    for (uint32_t i = 0; i < per_sector; ++i) {
      const uint8_t first = sector[size_t{i} * ENTRY_BYTES];
      if (first == END_OF_ENTRIES || first == DELETED) {
        slot = FatSlot{s, i};
        return SectorResult::ok;
      }
    }
  }
  return SectorResult::ok;
}

SectorResult FatDirectories::update(FatSlot slot, const FatEntry* entry) {
  std::vector<uint8_t> sector(layout_.bytes_per_sector);
  if (SectorResult r = device_.read(slot.sector, sector); r != SectorResult::ok) return r;
  uint8_t* b = sector.data() + size_t{slot.index} * ENTRY_BYTES;
  if (entry) {
    encode(*entry, b);
  } else {
    b[0] = DELETED;
  }
  return device_.write(slot.sector, sector);
}

SectorResult FatDirectories::write_entry(FatSlot slot, const FatEntry& entry) { return update(slot, &entry); }

SectorResult FatDirectories::mark_deleted(FatSlot slot) { return update(slot, nullptr); }

}  // namespace pc
