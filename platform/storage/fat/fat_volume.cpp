#include "platform/storage/fat/fat_volume.h"

#include <algorithm>

namespace pc {

FatStamp fat_stamp(const DosDate& date, const DosTime& time) {
  const uint16_t year = date.year < 1980 ? 0 : static_cast<uint16_t>(std::min(date.year - 1980, 127));
  return FatStamp{
      static_cast<uint16_t>(year << 9 | date.month << 5 | date.day),
      static_cast<uint16_t>(time.hour << 11 | time.minute << 5 | time.second / 2),
  };
}

std::shared_ptr<FatFileState> FatVolume::open_file(FatSlot slot) {
  const auto it = open_files.find(slot.key());
  if (it == open_files.end()) return nullptr;
  return it->second.lock();
}

std::shared_ptr<FatFileState> FatVolume::file_state(const FoundEntry& found) {
  if (std::shared_ptr<FatFileState> state = open_file(found.slot)) return state;
  std::erase_if(open_files, [](const auto& kv) { return kv.second.expired(); });
  auto state = std::make_shared<FatFileState>();
  state->slot = found.slot;
  state->entry = found.entry;
  open_files[found.slot.key()] = state;
  return state;
}

DosStatus write_failure(SectorResult result) {
  switch (result) {
    case SectorResult::ok: return {};
    case SectorResult::write_protected: return critical_status(CriticalError::write_protected);
    case SectorResult::not_ready: return critical_status(CriticalError::not_ready);
    case SectorResult::sector_not_found: return critical_status(CriticalError::sector_not_found);
    case SectorResult::io_error: return critical_status(CriticalError::write_fault);
  }
  return critical_status(CriticalError::general_failure);
}

DosStatus read_failure(SectorResult result) {
  switch (result) {
    case SectorResult::ok: return {};
    case SectorResult::not_ready: return critical_status(CriticalError::not_ready);
    case SectorResult::sector_not_found: return critical_status(CriticalError::sector_not_found);
    case SectorResult::io_error: return critical_status(CriticalError::read_fault);
    case SectorResult::write_protected: break;
  }
  return critical_status(CriticalError::general_failure);
}

}  // namespace pc
