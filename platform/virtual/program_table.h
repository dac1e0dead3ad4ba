// The virtual PC's programs: a table of named program entry points that DOS's load and execute
// finds as the files of the current directory and runs in-process, on the same PC and memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_exec.h"
#include "platform/pc.h"

namespace pc {

class ProgramTable : public ProgramLauncher {
 public:
  // Puts a program into the current directory under `file_name` (e.g. "ZORAB21A.EXE"), in place
  // of one of the same name.
  void add(const std::string& file_name, ProgramMain program);
  void remove(std::string_view file_name);

  std::optional<std::string> find(Pc& pc, std::string_view dos_name) override;
  LaunchResult launch(Pc& pc, const std::string& program, const Arguments& args, const ProgramImage& image) override;

 private:
  std::vector<std::pair<std::string, ProgramMain>> programs_;
};

}  // namespace pc
