#include "runner/import.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "runner/report.h"
#include "runner/terminal_text.h"

namespace runner {

namespace {

using nlohmann::json;

constexpr int64_t INT_MAX_ = std::numeric_limits<int>::max();
constexpr int64_t BIGINT_MAX = std::numeric_limits<int64_t>::max();  // the archive's BIGINT columns
constexpr int64_t UINT32_MAX_ = std::numeric_limits<uint32_t>::max();
constexpr size_t RUNS_A_TRANSACTION = 64;

// How a program ended, as the runner records it.
constexpr const char* STATUSES[] = {"done", "failed", "timed out", "interrupted", "missing", "measured nothing"};

constexpr const char* EXPECTED =
    "not an export of kestrelwick runs (a JSON object {\"kestrelwick_runs\": 1, \"runs\": [...]}, as "
    "kestrelwick export writes it)";

// The fields of one object of the document, each read as an export writes it or refused with
// where it is ("run 3 (uuid ...): measurements[2].ns").
class Fields {
 public:
  Fields(const json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) throw ArchiveError(where_ + ": not an object");
  }

  std::string text(const char* name, bool required = true) const {
    if (!object_.contains(name) && !required) return {};
    const json& v = field(name);
    if (!v.is_string()) refuse(name, v, "is not a string");
    const std::string s = v.get<std::string>();
    if (s.find('\0') != std::string::npos) refuse(name, v, "holds a NUL character");
    return s;
  }
  std::optional<std::string> nullable_text(const char* name) const {
    if (!object_.contains(name) || object_[name].is_null()) return std::nullopt;
    return text(name);
  }
  int64_t whole(const char* name, int64_t low, int64_t high) const {
    const json& v = field(name);
    bool fits = false;
    if (v.is_number_unsigned()) {
      fits = high >= 0 && v.get<uint64_t>() <= static_cast<uint64_t>(high) &&
             (low <= 0 || v.get<uint64_t>() >= static_cast<uint64_t>(low));
    } else if (v.is_number_integer()) {
      fits = v.get<int64_t>() >= low && v.get<int64_t>() <= high;
    }
    if (!fits) refuse(name, v, "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return v.get<int64_t>();
  }
  std::optional<int64_t> nullable_whole(const char* name, int64_t low, int64_t high) const {
    if (!object_.contains(name) || object_[name].is_null()) return std::nullopt;
    return whole(name, low, high);
  }
  double real(const char* name, double low, double high) const {
    const json& v = field(name);
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < low || v.get<double>() > high)
      refuse(name, v, "is not a number from " + json(low).dump() + " to " + json(high).dump());
    return v.get<double>();
  }
  bool truth(const char* name) const {
    const json& v = field(name);
    if (!v.is_boolean()) refuse(name, v, "is not true or false");
    return v.get<bool>();
  }
  const json& list(const char* name) const {
    const json& v = field(name);
    if (!v.is_array()) refuse(name, v, "is not a list");
    return v;
  }
  const json& field(const char* name) const {
    if (!object_.contains(name)) throw ArchiveError(where_ + name + ": missing");
    return object_[name];
  }
  [[noreturn]] void refuse(const char* name, const json& value, const std::string& why) const {
    std::string shown_value = value.dump();
    if (shown_value.size() > 40) shown_value = shown_value.substr(0, 37) + "...";
    throw ArchiveError(where_ + name + ": " + shown(shown_value) + " " + why);
  }

 private:
  const json& object_;
  std::string where_;
};

// A uuid as the runner makes them, or any short name of letters, digits and dashes.
bool is_run_name(const std::string& uuid) {
  if (uuid.empty() || uuid.size() > 64) return false;
  for (const char c : uuid) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

Run run_from(const json& r, int number) {
  const std::string run_place = "run " + std::to_string(number);
  const Fields run_fields(r, run_place + ": ");
  Run run;
  run.uuid = run_fields.text("uuid");
  if (!is_run_name(run.uuid)) run_fields.refuse("uuid", r["uuid"], "is not a run's uuid");
  const std::string where = run_place + " (uuid " + run.uuid + "): ";
  const Fields f(r, where);
  run.started_at = f.text("started_at");
  run.finished_at = f.text("finished_at", false);
  run.complete = f.truth("complete");
  run.engine = f.text("engine", false);
  run.version = f.text("version", false);
  run.build = f.text("build", false);
  // 0: repeated as often as a stable median needed.
  run.repeat = static_cast<int>(r.contains("repeat") ? f.whole("repeat", 0, INT_MAX_) : 1);
  run.label = f.text("label", false);
  run.note = f.text("note", false);
  if (r.contains("record")) {
    const json& record = f.list("record");
    for (size_t i = 0; i < record.size(); ++i) {
      const std::string place = "record[" + std::to_string(i) + "]";
      const json& pair = record[i];
      if (!pair.is_array() || pair.size() != 2) f.refuse(place.c_str(), pair, "is not a [name, value] pair");
      const json named = {{"name", pair[0]}, {"value", pair[1]}};
      const Fields of_pair(named, where + place + ".");
      run.record.emplace_back(of_pair.text("name"), of_pair.text("value"));
    }
  }
  const Fields m(f.field("machine"), where + "machine.");
  run.machine = {m.text("hostname"),        m.text("cpu_model"),
                 m.real("cpu_mhz", 0, 1e9), static_cast<uint64_t>(m.whole("memory_kb", 0, BIGINT_MAX)),
                 m.text("kernel"),          m.text("disk")};
  std::set<std::pair<int, int>> programs;  // (test, repetition) of every outcome
  const json& outcomes = f.list("outcomes");
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const Fields o(outcomes[i], where + "outcomes[" + std::to_string(i) + "].");
    TestOutcome outcome{static_cast<int>(o.whole("test", 0, INT_MAX_)), o.text("program"),
                        static_cast<int>(o.whole("repetition", 1, INT_MAX_)), o.text("status"),
                        static_cast<int>(o.whole("exit_code", -1, 255))};
    if (std::find(std::begin(STATUSES), std::end(STATUSES), outcome.status) == std::end(STATUSES))
      o.refuse("status", outcomes[i]["status"],
               "is not done, failed, timed out, interrupted, missing or measured nothing");
    programs.emplace(outcome.test, outcome.repetition);
    run.outcomes.push_back(std::move(outcome));
  }
  const json& measurements = f.list("measurements");
  for (size_t i = 0; i < measurements.size(); ++i) {
    const std::string place = where + "measurements[" + std::to_string(i) + "]";
    const Fields x(measurements[i], place + ".");
    Measurement meas;
    meas.test = static_cast<int>(x.whole("test", 0, INT_MAX_));
    meas.program = x.text("program");
    meas.label = x.text("label");
    meas.ordinal = static_cast<int>(x.whole("ordinal", 1, INT_MAX_));
    meas.repetition = static_cast<int>(x.whole("repetition", 1, INT_MAX_));
    if (const auto h = x.nullable_whole("hundredths", 0, UINT32_MAX_)) meas.hundredths = static_cast<uint32_t>(*h);
    meas.unit = x.text("unit");
    meas.pc_index = x.nullable_text("pc_index");
    meas.at_index = x.nullable_text("at_index");
    if (const auto e = x.nullable_whole("errors", 0, UINT32_MAX_)) meas.errors = static_cast<uint32_t>(*e);
    if (const auto ns = x.nullable_whole("ns", 0, BIGINT_MAX)) meas.ns = static_cast<uint64_t>(*ns);
    meas.not_timed = measurements[i].contains("not_timed") && x.truth("not_timed");
    meas.sector_source = x.nullable_text("sector_source");
    // A program's measurements are archived with how it ended, never without.
    if (programs.count({meas.test, meas.repetition}) == 0)
      throw ArchiveError(place + ": test " + std::to_string(meas.test) + ", repetition " +
                         std::to_string(meas.repetition) + " has no outcome");
    run.measurements.push_back(std::move(meas));
  }
  return run;
}

// Parses the document, handing each run to `each` as soon as it is read and then dropping it.
template <typename Input>
void parse_runs(Input&& input, const std::function<void(Run&&)>& each) {
  std::string key;  // of the top-level object, being read
  bool runs_list = false;
  std::optional<json> version;
  int number = 0;
  const json::parser_callback_t callback = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 1 && event == json::parse_event_t::key) key = parsed.get<std::string>();
    if (depth == 1 && event == json::parse_event_t::array_start && key == "runs") runs_list = true;
    if (depth == 1 && event == json::parse_event_t::value && key == "kestrelwick_runs") version = parsed;
    if (depth == 2 && event == json::parse_event_t::object_end && key == "runs" && runs_list) {
      if (version && *version != 1)
        throw ArchiveError("an export of version " + shown(version->dump()) + ", which this program does not know");
      each(run_from(parsed, ++number));
      return false;
    }
    if (depth == 2 && key == "runs" && runs_list && event == json::parse_event_t::value)
      throw ArchiveError("run " + std::to_string(++number) + ": not an object");
    return true;
  };
  json top;
  try {
    top = json::parse(std::forward<Input>(input), callback);
  } catch (const json::exception& e) {
    throw ArchiveError(std::string(EXPECTED) + ": " + shown(e.what()));
  }
  if (!top.is_object() || !version || !runs_list) throw ArchiveError(EXPECTED);
  if (*version != 1)
    throw ArchiveError("an export of version " + shown(version->dump()) + ", which this program does not know");
}

}  // namespace

void read_runs(std::FILE* file, const std::function<void(Run&&)>& each) { parse_runs(file, each); }

void read_runs(const std::string& document, const std::function<void(Run&&)>& each) { parse_runs(document, each); }

std::vector<Run> import_document(const std::string& document) {
  std::vector<Run> runs;
  read_runs(document, [&](Run&& run) { runs.push_back(std::move(run)); });
  return runs;
}

ImportCount import_file(const std::string& path, const std::function<Archive()>& open_archive) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw ArchiveError("cannot read " + path + ": " + std::strerror(errno));
  try {
    read_runs(file.get(), [](Run&&) {});
  } catch (const ArchiveError& e) {
    throw ArchiveError(path + ": " + e.what());
  }
  std::rewind(file.get());
  Archive archive = open_archive();
  ImportCount count;
  std::vector<Run> batch;
  const auto add = [&] {
    const int added = archive.import_runs(batch);
    count.added += added;
    count.already += static_cast<int>(batch.size()) - added;
    batch.clear();
  };
  read_runs(file.get(), [&](Run&& run) {
    batch.push_back(std::move(run));
    if (batch.size() == RUNS_A_TRANSACTION) add();
  });
  if (!batch.empty()) add();
  return count;
}

}  // namespace runner
