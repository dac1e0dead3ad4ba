// The host's program launcher: the programs DOS starts are the executables of the host directory
// behind the DOS current directory, each run as a real process that maps the PC's memory file.
#pragma once

#include <memory>
#include <string>

#include "platform/dos/dos_exec.h"

namespace pc {

// The host directory that the DOS current directory stands for. For now drive C:'s current
// directory is the process's working directory.
std::string host_directory_of_dos_current_directory(Pc& pc);

class HostProgramLauncher : public ProgramLauncher {
 public:
  // The best-matching regular, executable file of the current directory (see dos_name_match),
  // as a host path.
  std::optional<std::string> find(Pc& pc, std::string_view dos_name) override;
  // Starts the file with `args` as its argv and the child context in its environment, then waits
  // for it while showing the shared screen at frame rate.
  LaunchResult launch(Pc& pc, const std::string& program, const Arguments& args, const ProgramImage& image) override;
};

std::unique_ptr<ProgramLauncher> host_program_launcher();

}  // namespace pc
