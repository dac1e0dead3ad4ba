#include "platform/machine_devices.h"

#include <algorithm>

namespace pc {

namespace {

uint16_t clamp_to_word(uint32_t n) { return static_cast<uint16_t>(std::min<uint32_t>(n, 0xFFFF)); }

}  // namespace

Machine configured_devices(const PcConfig& config, std::unique_ptr<Memory> memory) {
  Machine m;
  m.memory = std::move(memory);
  const uint32_t ems_pages = config.ems_kb / (EMS_PAGE_BYTES / 1024);
  if (ems_pages != 0) {
    m.ems = std::make_unique<EmsBoard>(*m.memory, clamp_to_word(ems_pages), clamp_to_word(config.ems_pages_in_use));
  }
  m.extended_memory = std::make_unique<ExtendedMemory>(config.extended_kb);
  m.video = std::make_unique<VideoAdapter>(*m.memory, config.adapter, false);
  return m;
}

}  // namespace pc
