// The processor engines a PC can be built with.
#pragma once

#include "platform/pc.h"

namespace pc {

enum class EngineKind { automatic, native, interpreter };

// The 8086 interpreter: deterministic, counts instructions, runs everywhere.
EngineFactory interpreter_engine();
// The real processor, in 16-bit segments. Throws when the kernel or processor cannot do it.
EngineFactory native_engine();
// The engine the host PC runs on: native where it works, else the interpreter as an 80386 with
// an 80387 and the timer's ticks.
EngineFactory engine_for(EngineKind kind);

}  // namespace pc
