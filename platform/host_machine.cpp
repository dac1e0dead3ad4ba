#include "platform/host_machine.h"

#include "platform/devices/host_printer.h"
#include "platform/exec/host_launcher.h"
#include "platform/frontend/host_console.h"
#include "platform/disk/configured_drives.h"
#include "platform/machine_devices.h"

namespace pc {

// What is in the host PC: the host's clock, its terminal or standard streams, the printer sink
// of the configuration, the real processor where it can run 16-bit code (or a reference
// machine's timed processor and its clock), and real processes for the programs it starts. A child program leaves the terminal and the screen to its parent, which
// draws them.
HostMachine host_machine(const PcConfig& config, const std::optional<ChildContext>& child) {
  HostMachine host;
  host.machine = configured_devices(config, child ? child_memory(*child) : std::make_unique<Memory>(),
                                    std::make_unique<HostClock>(), host_hard_disk);
  Machine& m = host.machine;
  m.printer = host_printer(config.printer);
  if (config.machine) {
    ReferenceMachine reference =
        reference_machine(*config.machine, config.coprocessor.value_or(CoprocessorModel::none));
    m.clock = std::move(reference.clock);
    m.processor = std::move(reference.processor);
  } else {
    m.clock = std::make_unique<HostClock>();
    m.processor = host_processor(config.engine, config.processor, config.coprocessor);
  }
  m.launcher = host_program_launcher();
  if (child) attach_to_parent(m, *child);  // the parent's boards and clock offset, DOS's current program

  HostConsole console =
      host_console(child ? FrontendKind::none : config.frontend, STDIN_FILENO, STDOUT_FILENO, config.screenshot_dir);
  m.redirected_stdout_fd = console.redirected_stdout_fd;
  m.keys = std::move(console.keys);
  m.frontend = std::move(console.frontend);
  host.terminal = console.terminal;
  return host;
}

}  // namespace pc
