// The instruction-mix test: 1500 passes of a fixed mix of 8086/8088 instructions with a 32-bit
// multiply and divide, timed and compared with the two reference machines.
#pragma once

#include "platform/pc.h"

namespace zorab28 {

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab28
