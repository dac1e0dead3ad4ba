// INT 20h: program terminate, the way of ending of the oldest programs; exit status 0.
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

void dos_terminate(Pc& pc, Regs&) { pc.terminate(0); }

}  // namespace pc
