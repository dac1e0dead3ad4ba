#include "platform/host_machine.h"

#include <unistd.h>

#include "platform/devices/host_printer.h"
#include "platform/exec/host_launcher.h"
#include "platform/machine_devices.h"
#include "platform/frontend/stdin_keys.h"
#include "platform/frontend/terminal_frontend.h"

namespace pc {

// What is in the host PC: the host's clock, its terminal or standard streams, the printer sink
// of the configuration, the real processor where it can run 16-bit code, and real processes for
// the programs it starts. A child program leaves the terminal and the screen to its parent, which
// draws them.
HostMachine host_machine(const PcConfig& config, const std::optional<ChildContext>& child) {
  HostMachine host;
  host.machine = configured_devices(config, child ? child_memory(*child) : std::make_unique<Memory>());
  Machine& m = host.machine;
  m.clock = std::make_unique<HostClock>();
  m.printer = host_printer(config.printer);
  m.processor = host_processor(config.engine, config.processor, config.coprocessor);
  m.launcher = host_program_launcher();
  if (child) attach_to_parent(m, *child);  // the parent's boards and clock offset, DOS's current program

  const bool stdout_is_terminal = isatty(STDOUT_FILENO) != 0;
  const bool use_terminal = !child && (config.frontend == FrontendKind::terminal ||
                                       (config.frontend == FrontendKind::automatic && stdout_is_terminal));
  if (!stdout_is_terminal) m.redirected_stdout_fd = STDOUT_FILENO;
  if (use_terminal && TerminalFrontend::usable(STDOUT_FILENO)) {
    const bool keys_from_terminal = isatty(STDIN_FILENO) != 0;
    auto terminal = std::make_unique<TerminalFrontend>(keys_from_terminal ? STDIN_FILENO : -1, STDOUT_FILENO);
    host.terminal = terminal.get();
    if (keys_from_terminal) m.keys = std::make_unique<TerminalKeys>(*terminal);
    m.frontend = std::move(terminal);
  }
  if (!m.keys) m.keys = std::make_unique<StdinKeys>(STDIN_FILENO);
  return host;
}

}  // namespace pc
