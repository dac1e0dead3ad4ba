// The processor speed test: six timed workloads, the first in the companion ZORAB21A, each
// compared with the two reference machines.
#pragma once

#include "platform/pc.h"

namespace zorab21 {

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab21
