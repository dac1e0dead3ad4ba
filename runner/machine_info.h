// The machine a run measures, as the host describes it.
#pragma once

#include <string>

#include "runner/archive.h"

namespace runner {

// `directory`: where the disk tests run; the disk under it is named.
MachineInfo this_machine(const std::string& directory);

}  // namespace runner
