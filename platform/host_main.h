// The entry point of every program on the host: builds the host PC from the configuration,
// runs the program on it, and gives the terminal back whatever way the program ends.
#pragma once

#include "platform/config.h"
#include "platform/pc.h"

namespace pc {

// `automatic_frontend`: the frontend that `frontend = auto` means for this program; a window is
// taken only where the host has a display.
int host_main(int argc, char** argv, const ProgramMain& program,
              FrontendKind automatic_frontend = FrontendKind::terminal);

}  // namespace pc
