// A run: the chosen timed tests one after another, each program on its own terminal, every
// measurement from the results channel into the archive as soon as its program ends.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runner/archive.h"
#include "runner/timed_tests.h"

namespace runner {

struct RunPlan {
  std::vector<const TimedTest*> tests;
  RunOptions answers;
  int repeat = 1;
  std::chrono::milliseconds time_limit{600'000};
  std::string programs_directory;  // where the executables are
  std::string work_directory;      // the disk tests' drive C:
  std::string engine;
  std::string version;
  std::string build;
};

// What the progress line shows.
struct Progress {
  int index = 0;  // of the program run, from 1
  int total = 0;
  const TimedTest* test = nullptr;
  int repetition = 1;
  std::chrono::steady_clock::duration elapsed{};
};

struct RunOutcome {
  int64_t run_id = 0;
  bool interrupted = false;
  int failures = 0;  // programs that failed, hung or were missing
};

RunOutcome execute_run(const RunPlan& plan, Archive& archive, const std::atomic<bool>& stop,
                       const std::function<void(const Progress&)>& progress);

// The measurements in a results channel's lines, numbered from 1 in their order; lines that are
// not measurements are skipped.
std::vector<Measurement> parse_channel(const std::string& lines, int test, int repetition);

// Now in UTC as ISO 8601, to the second.
std::string utc_now();

}  // namespace runner
