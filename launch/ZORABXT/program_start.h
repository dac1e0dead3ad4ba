// Starting an outside program and waiting for it, as the C runtime's spawn does it on DOS: load
// and execute (4Bh) with the launcher's own environment, then the child's exit code (4Dh).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace zorabxt {

// How a start ended: the DOS error when nothing ran, else the program's exit code.
struct StartResult {
  uint16_t error = 0;
  uint8_t exit_code = 0;
  // 0: the program ran and ended with exit status 0.
  int result() const { return error != 0 ? error : exit_code; }
};

// Starts exactly `name` with the command tail made of `args`, each after a blank.
StartResult start_program(pc::Pc& pc, std::string_view name, const std::vector<std::string>& args);

// The names a start along PATH tries, in order: the name as typed, then in each directory of
// `path` (separated by semicolons, a backslash put between unless the directory ends with one),
// unless the name begins with a backslash or a drive letter and colon. A name whose last part has
// no extension is tried with .COM, then with .EXE.
std::vector<std::string> path_search_names(std::string_view name, std::string_view path);

// Starts the first of path_search_names(name, PATH of the environment) that DOS finds: the search
// goes on while a start fails for a missing file or directory, and ends at any other result.
StartResult start_along_path(pc::Pc& pc, std::string_view name, const std::vector<std::string>& args);

}  // namespace zorabxt
