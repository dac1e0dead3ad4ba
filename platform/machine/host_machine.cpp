#include "platform/machine/host_machine.h"

#include "platform/frontend/host_console.h"
#include "platform/frontend/keys/ending_signal_keys.h"
#include "platform/host/host_launcher.h"
#include "platform/host/host_program_kind.h"
#include "platform/machine/configured_printer.h"
#include "platform/machine/machine_devices.h"
#include "platform/storage/drives/configured_drives.h"
#include "platform/storage/host_directory/host_directory_file_system.h"

namespace pc {

namespace {

// The suite's own files, in `directory` beside the running program's executable, in the build tree
// as installed; none when that directory cannot be opened.
std::unique_ptr<DriveFileSystem> program_files(const std::string& directory) {
  if (directory.empty()) return nullptr;
  try {
    return std::make_unique<HostDirectoryFileSystem>(directory);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

// What is in the host PC: the host's clock, its terminal or standard streams, the printer sink
// of the configuration, the real processor where it can run 16-bit code (or a reference
// machine's timed processor and its clock), and real processes for the programs it starts. A child
// program leaves the terminal and the screen to its parent, which draws them.
HostMachine host_machine(const PcConfig& config, const std::optional<ChildContext>& child) {
  HostMachine host;
  // The clock goes in with the devices: an image drive stamps its files from the clock it is given.
  std::optional<TimedProcessor> reference;
  if (config.machine) {
    reference = timed_processor(config.machine->processor, reference_timing(*config.machine),
                                config.coprocessor.value_or(CoprocessorModel::none));
  }
  std::unique_ptr<Clock> clock = reference ? std::move(reference->clock) : std::make_unique<HostClock>();
  host.machine = configured_devices(config, child ? child_memory(*child) : std::make_unique<Memory>(), std::move(clock),
                                    [&config] { return host_hard_disk(config.sector_file); });
  Machine& m = host.machine;
  m.printer = configured_printer(config.printer, config.paper);
  m.processor =
      reference ? std::move(reference->processor) : host_processor(config.engine, config.processor, config.coprocessor);
  const std::string suite_directory = own_executable_directory();
  m.launcher = host_program_launcher(suite_directory);
  m.program_files = program_files(suite_directory);
  if (child) attach_to_parent(m, *child);  // the parent's boards and clock offset, DOS's current program

  HostConsole console =
      host_console(child ? FrontendKind::none : config.frontend, STDIN_FILENO, STDOUT_FILENO, config.screenshot_dir);
  m.redirected_stdout_fd = console.redirected_stdout_fd;
  // A child's parent takes the ending signals for both (its key sources type the break key).
  m.keys = child ? std::move(console.keys) : std::make_unique<EndingSignalKeys>(std::move(console.keys));
  m.frontend = std::move(console.frontend);
  host.terminal = console.terminal;
  return host;
}

}  // namespace pc
