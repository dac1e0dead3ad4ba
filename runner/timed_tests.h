// The suite's timed tests as the runner knows them: one row a test, with the questions each asks
// and how the runner's options answer them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/program_session.h"

namespace runner {

// The answers the runner gives on a person's behalf.
struct RunOptions {
  char drive = 'C';
  int repetitions = 1;  // the programs' own repetitions (disk tests), 1 to 5
  int hard_disk = 1;
  bool allow_extended_write = false;
};

struct TimedTest {
  int number;           // as the suite numbers it: 28 is ZORAB28
  const char* program;  // the executable in the programs' directory
  // A companion beside it: the program runs in the programs' directory, where it is found;
  // otherwise it runs in the runner's current directory, the drive the disk tests use.
  bool has_companion;
  std::vector<Answer> (*answers)(const RunOptions& options);
};

std::span<const TimedTest> timed_tests();
// The default order of a run.
std::vector<int> default_tests();
// "28", "zorab28" or "ZORAB28"; none for a name that is no timed test.
const TimedTest* find_timed_test(const std::string& name);

}  // namespace runner
