#include "runner/run.h"

#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runner/machine_info.h"

namespace runner {

namespace {

using nlohmann::json;

// A directory of the run's own for the channels' files, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrelwick-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw ArchiveError("cannot make a temporary directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TestOutcome outcome_of(const TimedTest& test, int repetition, const SessionResult& result) {
  TestOutcome o{test.number, test.program, repetition, "done", result.exit_code};
  switch (result.end) {
    case SessionResult::End::EXITED: o.status = result.exit_code == 0 ? "done" : "failed"; break;
    case SessionResult::End::SIGNALLED:
      o.status = "failed";
      o.exit_code = 128 + result.signal;
      break;
    case SessionResult::End::TIMED_OUT: o.status = "timed out"; break;
    case SessionResult::End::INTERRUPTED: o.status = "interrupted"; break;
    case SessionResult::End::NOT_STARTED: o.status = "missing"; break;
  }
  return o;
}

}  // namespace

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::vector<Measurement> parse_channel(const std::string& lines, int test, int repetition) {
  std::vector<Measurement> out;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    // A line cut short (the program killed as it wrote) is not a measurement.
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("label") || !j.contains("program")) continue;
    Measurement m;
    m.test = test;
    m.repetition = repetition;
    m.ordinal = static_cast<int>(out.size()) + 1;
    m.program = j.value("program", "");
    m.label = j["label"].is_string() ? j["label"].get<std::string>() : "";
    if (m.label.empty()) m.label = "measurement " + std::to_string(m.ordinal);
    if (j.contains("hundredths") && j["hundredths"].is_number_unsigned())
      m.hundredths = j["hundredths"].get<uint32_t>();
    m.unit = j.value("unit", "s");
    if (j.contains("pc_index") && j["pc_index"].is_string()) m.pc_index = j["pc_index"].get<std::string>();
    if (j.contains("at_index") && j["at_index"].is_string()) m.at_index = j["at_index"].get<std::string>();
    if (j.contains("errors") && j["errors"].is_number_unsigned()) m.errors = j["errors"].get<uint32_t>();
    if (j.contains("ns") && j["ns"].is_number_unsigned()) m.ns = j["ns"].get<uint64_t>();
    m.not_timed = j.contains("not_timed") && j["not_timed"].is_boolean() && j["not_timed"].get<bool>();
    if (j.contains("sector_source") && j["sector_source"].is_string())
      m.sector_source = j["sector_source"].get<std::string>();
    out.push_back(std::move(m));
  }
  return out;
}

RunOutcome execute_run(const RunPlan& plan, Archive& archive, const std::atomic<bool>& stop,
                       const std::function<void(const Progress&)>& progress) {
  Run run;
  run.uuid = new_uuid();
  run.started_at = utc_now();
  run.engine = plan.engine;
  run.version = plan.version;
  run.build = plan.build;
  run.repeat = plan.repeat;
  run.label = plan.label;
  run.note = plan.note;
  run.record = plan.record;
  run.machine = this_machine(plan.work_directory);
  RunOutcome outcome;
  outcome.run_id = archive.begin_run(run);
  const ScratchDir scratch;
  const auto start = std::chrono::steady_clock::now();
  const bool automatic = plan.repeat == AUTOMATIC_REPEAT;
  // Each program's wall time over its measured repetitions, and whether they all ended well.
  std::vector<std::chrono::steady_clock::duration> spent(plan.tests.size());
  std::vector<bool> healthy(plan.tests.size(), true);
  const auto wanted = [&](size_t t, int repetition) {
    if (!automatic) return repetition <= plan.repeat;
    if (repetition <= MIN_REPEAT) return true;
    return repetition <= MAX_REPEAT && healthy[t] && spent[t] < SHORT_TOTAL;
  };
  const int rounds = automatic ? MAX_REPEAT : plan.repeat;
  // One session; false when it was interrupted.
  const auto run_program = [&](size_t t, int repetition, bool warmup) {
    const TimedTest* test = plan.tests[t];
    Progress shown{static_cast<int>(t) + 1, static_cast<int>(plan.tests.size()), test, repetition, warmup, {}, true};
    const auto began = std::chrono::steady_clock::now();
    const auto tick = [&] {
      shown.elapsed = std::chrono::steady_clock::now() - start;
      if (progress) progress(shown);
      shown.starting = false;
    };
    // A file of this session's own: the programs append to it, and a test named twice runs
    // its program twice in one repetition, whose lines must not be read again.
    const std::string channel = scratch.file(std::to_string(t + 1) + "-" + test->program + (warmup ? "-warmup-" : "-") +
                                             std::to_string(repetition) + ".jsonl");
    SessionSpec spec;
    spec.program = (std::filesystem::path(plan.programs_directory) / test->program).string();
    spec.directory = test->has_companion ? plan.programs_directory : plan.work_directory;
    spec.environment = {"KESTRELWICK_RESULTS=" + channel};
    spec.answers = test->answers(plan.answers);
    spec.time_limit = plan.time_limit;
    const SessionResult result = run_session(spec, stop, tick);
    TestOutcome ended = outcome_of(*test, repetition, result);
    // The archive keeps what the earlier programs measured; the run stays incomplete.
    if (ended.status == "interrupted") return false;
    if (warmup) return true;
    spent[t] += std::chrono::steady_clock::now() - began;
    const std::vector<Measurement> measured = parse_channel(read_file(channel), test->number, repetition);
    // A program that could not do its work (a drive it may not write, a full disk) says so on its
    // screen and ends as usual: without a figure it has not done what the run asked of it.
    if (ended.status == "done" && measured.empty()) ended.status = "measured nothing";
    if (ended.status != "done") {
      ++outcome.failures;
      healthy[t] = false;
    }
    archive.add_program(outcome.run_id, measured, ended);
    return true;
  };
  for (int repetition = 1; repetition <= rounds && !outcome.interrupted; ++repetition) {
    for (size_t t = 0; t < plan.tests.size() && !outcome.interrupted; ++t) {
      if (!wanted(t, repetition)) continue;
      for (int w = 1; repetition == 1 && w <= plan.warmup && !outcome.interrupted; ++w)
        outcome.interrupted = stop || !run_program(t, w, true);
      if (!outcome.interrupted) outcome.interrupted = stop || !run_program(t, repetition, false);
    }
  }
  if (!outcome.interrupted) archive.finish_run(outcome.run_id, utc_now());
  return outcome;
}

}  // namespace runner
