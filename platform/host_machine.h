// The host PC's machine description: which device backs what, from the configuration.
#pragma once

#include "platform/config.h"
#include "platform/pc.h"

namespace pc {

// The frontend and keys that the host's standard streams call for, and the terminal they
// need restored.
class TerminalFrontend;

struct HostMachine {
  Machine machine;
  TerminalFrontend* terminal = nullptr;  // owned by machine.frontend when present
};

HostMachine host_machine(const PcConfig& config);

// The host printer for a `printer` setting (file:PATH, device:PATH, command:COMMAND).
std::unique_ptr<Printer> host_printer(const std::string& setting);

}  // namespace pc
