// The devices that are the same on every PC the configuration describes, host or virtual: the
// memory, the expanded-memory board, extended memory and the video adapter. The host and the
// virtual PC add the devices whose backends differ (clock, keys, printer, frontend, processor,
// program launcher).
#pragma once

#include <memory>

#include "platform/config.h"
#include "platform/pc.h"

namespace pc {

// `memory`: the PC's address space (a fresh one, or a child's view of its parent's).
Machine configured_devices(const PcConfig& config, std::unique_ptr<Memory> memory);

}  // namespace pc
