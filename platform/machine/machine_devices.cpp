#include "platform/machine/machine_devices.h"

#include <algorithm>

#include "platform/storage/drives/configured_drives.h"

namespace pc {

namespace {

uint16_t clamp_to_word(uint32_t n) { return static_cast<uint16_t>(std::min<uint32_t>(n, 0xFFFF)); }

}  // namespace

Machine configured_devices(const PcConfig& config, std::unique_ptr<Memory> memory, std::unique_ptr<Clock> clock,
                           const HardDiskFactory& disk_under_current_directory) {
  Machine m;
  m.memory = std::move(memory);
  m.clock = std::move(clock);
  const uint32_t ems_pages = config.ems_kb / (EMS_PAGE_BYTES / 1024);
  if (ems_pages != 0) {
    m.ems = std::make_unique<EmsBoard>(*m.memory, clamp_to_word(ems_pages), clamp_to_word(config.ems_pages_in_use));
  }
  m.extended_memory = std::make_unique<ExtendedMemory>(config.extended_kb);
  m.video = std::make_unique<VideoAdapter>(*m.memory, config.adapter, false);
  // A drive that cannot be opened is the configuration's error: it names the setting.
  try {
    for (int n = 0; n < DRIVE_LETTERS; ++n) {
      if (config.drives[n]) m.drives[n] = open_drive(n, *config.drives[n], *m.clock, config.sector_file);
    }
    // The BIOS numbers its hard disks from 80h without gaps: a second disk needs a first.
    for (int i = 0; i < HARD_DISKS && config.hard_disks[i]; ++i) {
      const HardDiskBacking& backing = *config.hard_disks[i];
      m.hard_disks[i] = backing.kind == HardDiskBacking::Kind::disk_under_current_directory
                            ? disk_under_current_directory()
                            : open_hard_disk(i, backing);
    }
  } catch (const DriveOpenError& e) {
    throw ConfigError(e.what());
  }
  return m;
}

}  // namespace pc
