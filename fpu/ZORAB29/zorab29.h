// The floating-point and math coprocessor test: identifies the processor and the coprocessor,
// checks that the coprocessor is usable, then times the floating-point workload in its companion
// ZORAB29A, first in software, then on the coprocessor if there is one.
#pragma once

#include "platform/pc.h"

namespace zorab29 {

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab29
