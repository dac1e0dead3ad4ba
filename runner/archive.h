// The results archive: machines, runs and their measurements, in a database with a versioned
// schema. Every write is one transaction, so an archive is never left half-written; a run is
// recorded as incomplete when it starts and marked complete only at its end, so one that was
// interrupted says so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/database.h"

namespace runner {

// 1: the first; 2: a run's suite version (runs archived before it have none); 3: a run's label,
// note and record of its conditions, a measurement's not-timed mark and sector source; 4: indexes
// of the measurements and outcomes by run.
inline constexpr int SCHEMA_VERSION = 4;

struct MachineInfo {
  std::string hostname;
  std::string cpu_model;
  double cpu_mhz = 0;
  uint64_t memory_kb = 0;
  std::string kernel;
  std::string disk;  // the disk under the tested drive
  friend bool operator==(const MachineInfo&, const MachineInfo&) = default;
};

struct Measurement {
  int test = 0;
  std::string program;
  std::string label;
  int ordinal = 0;     // its place among the program's measurements
  int repetition = 1;  // of the runner's --repeat
  std::optional<uint32_t> hundredths;
  std::string unit = "s";
  std::optional<std::string> pc_index;
  std::optional<std::string> at_index;
  std::optional<uint32_t> errors;
  std::optional<uint64_t> ns;
  bool not_timed = false;                    // the modelled machine does not time this work
  std::optional<std::string> sector_source;  // a sector test's: the block device read, or the stand-in file
  friend bool operator==(const Measurement&, const Measurement&) = default;
};

// How one program ended: "done", "failed" (with its exit status), "timed out", "missing", or
// "measured nothing" (it ended well but wrote no measurement).
struct TestOutcome {
  int test = 0;
  std::string program;
  int repetition = 1;
  std::string status;
  int exit_code = 0;
  friend bool operator==(const TestOutcome&, const TestOutcome&) = default;
};

struct Run {
  int64_t id = 0;           // in this archive
  std::string uuid;         // in every archive
  std::string started_at;   // UTC, ISO 8601
  std::string finished_at;  // empty while running
  bool complete = false;
  std::string engine;
  std::string version;  // the suite's version, empty for a run archived without it
  std::string build;    // the commit the programs were built from
  int repeat = 1;
  std::string label;  // the user's own name for the run, and a note of any length
  std::string note;
  // The conditions the run was measured in, as names and values in the order they are shown
  // ("engine", "native"; "governor", "performance"); kept in the archive as one JSON object.
  std::vector<std::pair<std::string, std::string>> record;
  MachineInfo machine;
  std::vector<Measurement> measurements;
  std::vector<TestOutcome> outcomes;
};

struct MachineRow {
  int64_t id = 0;
  MachineInfo info;
  int runs = 0;
};

class Archive {
 public:
  // Makes the schema on first use; refuses a schema newer than this program knows.
  explicit Archive(std::unique_ptr<Database> database);

  // Records the run as started (incomplete) and returns its id.
  int64_t begin_run(const Run& run);
  // One program's measurements and outcome, in one transaction.
  void add_program(int64_t run_id, const std::vector<Measurement>& measurements, const TestOutcome& outcome);
  void finish_run(int64_t run_id, const std::string& finished_at);

  // Every run, oldest first, without measurements.
  std::vector<Run> runs();
  std::vector<MachineRow> machines();
  // A run by its id, by the start of its uuid, or "latest"; with its measurements.
  std::optional<Run> load(const std::string& selector);
  // Adds a whole run from another archive; false when a run of that uuid is already here.
  bool import_run(const Run& run);
  // Adds those of the runs that are not here yet, in one transaction; returns how many.
  int import_runs(const std::vector<Run>& runs);

 private:
  void make_schema();
  void make_indexes();
  int64_t machine_id(const MachineInfo& machine);
  // The new run's id; none when a run of its uuid is already here.
  std::optional<int64_t> insert_run(const Run& run);
  void insert_program(int64_t run_id, const std::vector<Measurement>& measurements, const TestOutcome& outcome);
  void insert_measurements(int64_t run_id, const std::vector<Measurement>& measurements);
  void insert_outcome(int64_t run_id, const TestOutcome& outcome);
  Run run_from_row(const Row& row);
  template <typename F>
  void transaction(F&& work);

  std::unique_ptr<Database> db_;
};

// A new run's uuid (random, version 4).
std::string new_uuid();

}  // namespace runner
