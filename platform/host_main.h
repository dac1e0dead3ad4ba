// The entry point of every program on the host: builds the host PC from the configuration,
// runs the program on it, and gives the terminal back whatever way the program ends.
#pragma once

#include "platform/pc.h"

namespace pc {

int host_main(int argc, char** argv, const ProgramMain& program);

}  // namespace pc
