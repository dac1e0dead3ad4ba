// The suite's helper libraries: the parts of the PC that need a library only some runs use (SDL2
// for the window, cairo for the PC's own printer, libvterm for an outside program's screen) are
// shared libraries of their own beside the programs (build/bin/, /usr/lib/kestrelwick/), loaded
// the first time a run needs them, so that a program on a terminal starts like a bare process. Each hands out one table
// of functions through a C entry point; the table's type is the contract between the two sides.
#pragma once

#include <string>
#include <vector>

namespace pc {

// The directories the loader searches for a library the program itself asks for: the run
// path's, $ORIGIN made the program's own directory, among them.
std::vector<std::string> program_search_path();

// The table that the helper library `file` returns from its entry point `entry`; throws
// std::runtime_error naming the library and the loader's reason when it cannot be loaded.
const void* helper_library_table(const char* file, const char* entry);

template <typename Table>
const Table& helper_library(const char* file, const char* entry) {
  return *static_cast<const Table*>(helper_library_table(file, entry));
}

}  // namespace pc
