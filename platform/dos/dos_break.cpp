// INT 23h as DOS installs it: the break key ends the program. A program that installs a handler
// of its own through function 25h is called instead.
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

void dos_default_break(Pc& pc, Regs&) { pc.terminate(BREAK_EXIT_STATUS); }

}  // namespace pc
