#include "runner/report.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "runner/run.h"
#include "runner/run_record.h"
#include "runner/statistics.h"
#include "runner/terminal_text.h"
#include "runner/units.h"

namespace runner {

namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

constexpr size_t COLUMNS = 80;
constexpr size_t LABEL_WIDTH = 44;
constexpr size_t TIME_WIDTH = 10;
constexpr size_t SPREAD_WIDTH = 7;
constexpr size_t INDEX_WIDTH = 9;
constexpr size_t PRINTED_WIDTH = 10;

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csv_number(const std::optional<double>& v) { return v ? formatted("%.17g", *v) : ""; }

template <typename T>
ojson optional_json(const std::optional<T>& v) {
  return v ? ojson(*v) : ojson(nullptr);
}

std::string colour(const ReportOptions& options, const char* code, const std::string& text) {
  return options.colour ? std::string("\x1b[") + code + "m" + text + "\x1b[0m" : text;
}

// The row's name: the label, and for a test that times many operations at once, which one.
std::string row_label(const Summary& s) { return s.meaning.per.empty() ? s.label : s.label + " per " + s.meaning.per; }

std::string time_cell(const Summary& s) {
  if (s.not_timed) return "not timed";
  const std::optional<double> t = s.per_operation_ns();
  return t ? time_text(*t) : "no time";
}
std::string spread_cell(const Summary& s) { return s.cv ? formatted("%.1f%%", *s.cv * 100) : "-"; }
std::string index_cell(const std::optional<double>& index) { return index ? index_text(*index) : "-"; }
std::string errors_cell(const Summary& s) {
  return s.errors ? std::to_string(*s.errors) + (*s.errors == 1 ? " error" : " errors") : "";
}

// The run's heading, its label and note, and its record as "name: value" pairs.
std::string run_heading(const Run& run, const ReportOptions& options) {
  if (figure_source(run) == FigureSource::reference)
    return "Reference " + shown(run.label) + ": " + shown(run.machine.cpu_model) + ", its published times\n";
  std::string out = "Run " + std::to_string(run.id) + " (" + shown(run.uuid.substr(0, 8)) + ") " +
                    shown(run.started_at) + " on " + shown(run.machine.hostname) + ": " + shown(run.machine.cpu_model);
  if (!run.complete) out += " " + colour(options, "31", "[incomplete]");
  out += "\n";
  std::string details;
  if (!run.label.empty()) details += "label: " + shown(run.label) + "; ";
  if (!run.note.empty()) details += "note: " + shown(run.note) + "; ";
  details += "repeat: " + (run.repeat == AUTOMATIC_REPEAT ? std::string("automatic") : std::to_string(run.repeat));
  if (!run.version.empty()) details += "; version: " + shown(run.version);
  for (const auto& [name, value] : run.record) details += "; " + shown(name) + ": " + shown(value);
  if (options.wide) return out + "  " + details + "\n";
  return out + wrapped(details, COLUMNS, 2);
}

std::string incomplete_words(const Run& run) {
  return run.complete ? ""
                      : "This run is incomplete: it was interrupted or is still running, and its figures are only "
                        "those of the programs that ended.";
}

std::string warnings_text(const std::vector<Summary>& summaries, const ReportOptions& options) {
  std::string out;
  for (const Summary& s : summaries) {
    for (const std::string& w : s.warnings) {
      const bool ends_in_colon = !s.label.empty() && s.label.back() == ':';
      const std::string line = shown(s.program) + " " + shown(s.label) + (ends_in_colon ? " " : ": ") + w;
      out += options.wide ? "  " + line + "\n" : wrapped(line, COLUMNS, 2);
    }
  }
  return out.empty() ? "" : colour(options, "33", "Warnings:") + "\n" + out;
}

// Where each sector test read its sectors: the real block device or the stand-in file.
std::string sources_text(const std::vector<Summary>& summaries, const ReportOptions& options) {
  std::string out;
  std::string program;
  for (const Summary& s : summaries) {
    if (!s.sector_source || s.program == program) continue;
    program = s.program;
    const std::string line = shown(s.program) + " read its sectors from " + shown(*s.sector_source);
    out += options.wide ? line + "\n" : wrapped(line, COLUMNS, 0);
  }
  return out;
}

std::string outcomes_text(const Run& run) {
  std::string out;
  for (const TestOutcome& o : run.outcomes) {
    if (o.status != "done") out += shown(outcome_words(o)) + "\n";
  }
  return out;
}

// A label too long for its column stands on a line of its own, the figures on the next.
std::string label_column(const std::string& label, size_t width) {
  if (4 + display_width(label) + 1 <= width) return pad_right("    " + label, width);
  return "    " + label + "\n" + std::string(width, ' ');
}

std::string report_table(const std::vector<Summary>& summaries, const ReportOptions& options) {
  std::string out = pad_right("  measurement", LABEL_WIDTH) + pad_left("time", TIME_WIDTH) +
                    pad_left("spread", SPREAD_WIDTH) + pad_left("PC index", INDEX_WIDTH) +
                    pad_left("AT index", INDEX_WIDTH);
  if (options.wide)
    out += pad_left("min", TIME_WIDTH) + pad_left("max", TIME_WIDTH) + pad_left("MAD", TIME_WIDTH) + pad_left("n", 4) +
           pad_left("PC printed", PRINTED_WIDTH + 1) + pad_left("AT printed", PRINTED_WIDTH + 1) + "  errors";
  out += "\n";
  std::string program;
  for (const Summary& s : summaries) {
    if (s.program != program) {
      program = s.program;
      out += "  " + shown(program) + "\n";
    }
    out += label_column(shown(row_label(s)), LABEL_WIDTH) + pad_left(time_cell(s), TIME_WIDTH) +
           pad_left(spread_cell(s), SPREAD_WIDTH);
    const bool indices = s.meaning.references.has_value();
    if (options.wide) {
      const auto per = [&](const std::optional<double>& ns) {
        return ns ? time_text(*ns / s.meaning.operations) : std::string("-");
      };
      out += pad_left(indices ? index_cell(s.pc_index) : "", INDEX_WIDTH) +
             pad_left(indices ? index_cell(s.at_index) : "", INDEX_WIDTH) + pad_left(per(s.min_ns), TIME_WIDTH) +
             pad_left(per(s.max_ns), TIME_WIDTH) + pad_left(per(s.mad_ns), TIME_WIDTH) +
             pad_left(std::to_string(s.times_ns.size()), 4) +
             pad_left(shown(s.pc_printed.value_or("-")), PRINTED_WIDTH + 1) +
             pad_left(shown(s.at_printed.value_or("-")), PRINTED_WIDTH + 1) + "  " + errors_cell(s);
    } else if (indices) {
      out += pad_left(index_cell(s.pc_index), INDEX_WIDTH) + pad_left(index_cell(s.at_index), INDEX_WIDTH);
    } else {
      out += pad_left(errors_cell(s), 2 * INDEX_WIDTH);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
  }
  return out;
}

ojson record_object(const Run& run) {
  ojson object = ojson::object();
  for (const auto& [name, value] : run.record) object[name] = value;
  return object;
}

ojson summary_json(const Summary& s) {
  ojson repetitions = ojson::array();
  for (size_t i = 0; i < s.times_ns.size(); ++i)
    repetitions.push_back({{"repetition", s.of_repetition[i]}, {"ns", s.times_ns[i]}});
  const auto range = [](const std::optional<double>& low, const std::optional<double>& high) {
    return low && high ? ojson::array({*low, *high}) : ojson(nullptr);
  };
  ojson row = {{"test", s.test},
               {"program", s.program},
               {"label", s.label},
               {"unit", s.unit},
               {"count", s.count},
               {"operations", s.meaning.operations},
               {"per", s.meaning.per.empty() ? ojson(nullptr) : ojson(s.meaning.per)},
               {"not_timed", s.not_timed},
               {"median_ns", optional_json(s.median_ns)},
               {"min_ns", optional_json(s.min_ns)},
               {"max_ns", optional_json(s.max_ns)},
               {"cv", optional_json(s.cv)},
               {"mad_ns", optional_json(s.mad_ns)},
               {"per_operation_ns", optional_json(s.per_operation_ns())},
               {"repetitions", repetitions},
               {"pc_index", optional_json(s.pc_index)},
               {"pc_index_range", range(s.pc_index_low, s.pc_index_high)},
               {"at_index", optional_json(s.at_index)},
               {"at_index_range", range(s.at_index_low, s.at_index_high)},
               {"pc_index_printed", optional_json(s.pc_printed)},
               {"pc_index_printed_lower_bound", printed_as_lower_bound(s.pc_printed)},
               {"at_index_printed", optional_json(s.at_printed)},
               {"at_index_printed_lower_bound", printed_as_lower_bound(s.at_printed)},
               {"hundredths", optional_json(s.median_hundredths)},
               {"errors", optional_json(s.errors)},
               {"sector_source", optional_json(s.sector_source)},
               {"warnings", s.warnings}};
  return row;
}

ojson run_json(const Run& run) {
  return {{"run", run.id},
          {"uuid", run.uuid},
          {"started_at", run.started_at},
          {"complete", run.complete},
          {"label", run.label},
          {"note", run.note},
          {"repeat", run.repeat},
          {"version", run.version},
          {"build", run.build},
          {"machine",
           {{"hostname", run.machine.hostname},
            {"cpu_model", run.machine.cpu_model},
            {"cpu_mhz", run.machine.cpu_mhz},
            {"memory_kb", run.machine.memory_kb},
            {"kernel", run.machine.kernel},
            {"disk", run.machine.disk}}},
          {"record", record_object(run)}};
}

std::string report_csv(const std::vector<Summary>& summaries) {
  std::string out =
      "test,program,label,count,per,median_ns,min_ns,max_ns,cv,mad_ns,per_operation_ns,pc_index,at_index,"
      "pc_index_printed,pc_index_printed_lower_bound,at_index_printed,at_index_printed_lower_bound,errors,not_timed\n";
  for (const Summary& s : summaries) {
    out += std::to_string(s.test) + "," + csv_field(s.program) + "," + csv_field(s.label) + "," +
           std::to_string(s.count) + "," + s.meaning.per + "," + csv_number(s.median_ns) + "," + csv_number(s.min_ns) +
           "," + csv_number(s.max_ns) + "," + csv_number(s.cv) + "," + csv_number(s.mad_ns) + "," +
           csv_number(s.per_operation_ns()) + "," + csv_number(s.pc_index) + "," + csv_number(s.at_index) + "," +
           csv_field(s.pc_printed.value_or("")) + "," + (printed_as_lower_bound(s.pc_printed) ? "true" : "false") +
           "," + csv_field(s.at_printed.value_or("")) + "," +
           (printed_as_lower_bound(s.at_printed) ? "true" : "false") + "," +
           (s.errors ? std::to_string(*s.errors) : "") + "," + (s.not_timed ? "true" : "false") + "\n";
  }
  return out;
}

// Runs whose figures come from different clocks are compared only with a word that says so.
std::string mixed_sources_words(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    if (figure_source(r) == figure_source(runs[0])) continue;
    std::string words = "The figures of these runs come from different clocks: ";
    for (size_t i = 0; i < runs.size(); ++i)
      words += (i ? ", " : "") + run_name(runs[i]) + " from the " + figure_source_words(figure_source(runs[i]));
    return words +
           ". Only the host clock's figures measure this host; the others are a model's or the "
           "reference machines' own.";
  }
  return {};
}

}  // namespace

std::string run_name(const Run& run) {
  return figure_source(run) == FigureSource::reference ? shown(run.label) : "run " + std::to_string(run.id);
}

std::vector<Summary> summaries_of(const Run& run) {
  return summarise(run.measurements, figure_source(run) != FigureSource::host);
}

std::optional<double> index_value(const std::optional<std::string>& printed) {
  if (!printed) return std::nullopt;
  std::string s = *printed;
  if (!s.empty() && s[0] == '>') s.erase(0, 1);
  try {
    size_t used = 0;
    const double v = std::stod(s, &used);
    return used == s.size() ? std::optional(v) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string outcome_words(const TestOutcome& o) {
  return o.program + " (repetition " + std::to_string(o.repetition) + "): " + o.status +
         (o.status == "failed" ? ", exit status " + std::to_string(o.exit_code) : "");
}

std::string report(const Run& run, Format format, const ReportOptions& options) {
  const std::vector<Summary> summaries = summaries_of(run);
  if (format == Format::JSON) {
    ojson rows = ojson::array();
    for (const Summary& s : summaries) rows.push_back(summary_json(s));
    ojson outcomes = ojson::array();
    for (const TestOutcome& o : run.outcomes) {
      outcomes.push_back({{"test", o.test},
                          {"program", o.program},
                          {"repetition", o.repetition},
                          {"status", o.status},
                          {"exit_code", o.exit_code}});
    }
    ojson doc = run_json(run);
    doc["measurements"] = rows;
    doc["outcomes"] = outcomes;
    return doc.dump(2) + "\n";
  }
  if (format == Format::CSV) return report_csv(summaries);
  std::string out = run_heading(run, options);
  if (!run.complete) out += wrapped(incomplete_words(run), options.wide ? 1000 : COLUMNS, 0);
  out += "\n" + report_table(summaries, options) + sources_text(summaries, options) +
         warnings_text(summaries, options) + outcomes_text(run);
  return out;
}

std::string compare(const std::vector<Run>& runs, Format format, const ReportOptions& options) {
  std::vector<std::vector<Summary>> of_run;
  for (const Run& r : runs) of_run.push_back(summaries_of(r));
  // The rows are the measurements of every run, in the order the runs list them, each program's
  // together.
  // A test with reference times meets in one row whatever coprocessor its label names.
  ComparisonRows keys;  // the program and the comparison key
  for (const auto& summaries : of_run) {
    ComparisonRows run_keys;
    for (const Summary& s : summaries) run_keys.emplace_back(s.program, comparison_key(s.program, s.label));
    for (size_t i = 0; i < run_keys.size(); ++i) {
      if (std::find(keys.begin(), keys.end(), run_keys[i]) == keys.end())
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(comparison_row_place(keys, run_keys, i)), run_keys[i]);
    }
  }
  auto find = [](const std::vector<Summary>& summaries, const std::pair<std::string, std::string>& key) {
    const Summary* found = nullptr;
    for (const Summary& s : summaries) {
      if (s.program == key.first && comparison_key(s.program, s.label) == key.second) found = &s;
    }
    return found;
  };
  const std::string mixed = mixed_sources_words(runs);
  constexpr size_t COMPARE_LABEL = 40;
  constexpr size_t SPEED_WIDTH = 16;
  ojson rows = ojson::array();
  std::string text;
  std::string csv = "program,label";
  for (const Run& r : runs) {
    const std::string n = run_name(r);
    csv += "," + n + " median_ns," + n + " pc_index," + n + " at_index," + n + " speedup";
  }
  csv += "\n";
  for (const Run& r : runs) text += run_heading(r, options);
  if (!mixed.empty()) text += colour(options, "33", "Note:") + "\n" + wrapped(mixed, COLUMNS, 2);
  text += "\n" + pad_right("  measurement", COMPARE_LABEL);
  for (size_t i = 0; i < runs.size(); ++i) {
    text += pad_left(run_name(runs[i]), TIME_WIDTH);
    if (i > 0) text += pad_left("against " + run_name(runs[0]).substr(run_name(runs[0]).rfind(' ') + 1), SPEED_WIDTH);
  }
  text += "\n";
  std::string program;
  for (const auto& key : keys) {
    const Summary* base = find(of_run[0], key);
    ojson cells = ojson::array();
    if (key.first != program) {
      program = key.first;
      text += "  " + shown(program) + "\n";
    }
    // The label as a measured run printed it, where one has the row.
    const Summary* any = nullptr;
    for (size_t i = 0; i < runs.size(); ++i) {
      const Summary* s = find(of_run[i], key);
      if (s && (!any || (figure_source(runs[i]) != FigureSource::reference && any == find(of_run[0], key) &&
                         figure_source(runs[0]) == FigureSource::reference)))
        any = s;
    }
    text += label_column(shown(row_label(*any)), COMPARE_LABEL);
    csv += csv_field(key.first) + "," + csv_field(any->label);
    for (size_t i = 0; i < of_run.size(); ++i) {
      const Summary* s = find(of_run[i], key);
      std::optional<double> speedup;
      if (s && base && s->median_ns && base->median_ns && *s->median_ns > 0) speedup = *base->median_ns / *s->median_ns;
      std::optional<double> ns;
      if (s) ns = s->median_ns;
      const std::string against = speedup ? speed_words(*base->median_ns, *s->median_ns) : "-";
      cells.push_back({{"run", runs[i].id},
                       {"median_ns", optional_json(ns)},
                       {"per_operation_ns", s ? optional_json(s->per_operation_ns()) : ojson(nullptr)},
                       {"pc_index", s ? optional_json(s->pc_index) : ojson(nullptr)},
                       {"at_index", s ? optional_json(s->at_index) : ojson(nullptr)},
                       {"speedup", optional_json(speedup)},
                       {"against_base", speedup ? ojson(against) : ojson(nullptr)}});
      text += pad_left(s ? time_cell(*s) : "-", TIME_WIDTH);
      if (i > 0) text += pad_left(against, SPEED_WIDTH);
      csv += "," + csv_number(ns) + "," + csv_number(s ? s->pc_index : std::nullopt) + "," +
             csv_number(s ? s->at_index : std::nullopt) + "," + csv_number(speedup);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\n";
    csv += "\n";
    rows.push_back({{"program", key.first}, {"label", any->label}, {"runs", cells}});
  }
  if (format == Format::CSV) return csv;
  if (format == Format::JSON) {
    ojson list = ojson::array();
    for (const Run& r : runs) list.push_back(run_json(r));
    return ojson{
               {"runs", list}, {"mixed_clocks", mixed.empty() ? ojson(nullptr) : ojson(mixed)}, {"measurements", rows}}
               .dump(2) +
           "\n";
  }
  for (const Run& r : runs) {
    for (const TestOutcome& o : r.outcomes) {
      if (o.status != "done") text += shown(run_name(r) + ": " + outcome_words(o)) + "\n";
    }
  }
  return text;
}

namespace {

// The record as [name, value] pairs, which keep their order.
json record_json(const std::vector<std::pair<std::string, std::string>>& record) {
  json pairs = json::array();
  for (const auto& [name, value] : record) pairs.push_back({name, value});
  return pairs;
}

}  // namespace

std::string export_runs(const std::vector<Run>& runs) {
  json list = json::array();
  for (const Run& r : runs) {
    json measurements = json::array();
    for (const Measurement& m : r.measurements) {
      measurements.push_back({{"test", m.test},
                              {"program", m.program},
                              {"label", m.label},
                              {"ordinal", m.ordinal},
                              {"repetition", m.repetition},
                              {"hundredths", optional_json(m.hundredths)},
                              {"unit", m.unit},
                              {"pc_index", optional_json(m.pc_index)},
                              {"at_index", optional_json(m.at_index)},
                              {"errors", optional_json(m.errors)},
                              {"ns", optional_json(m.ns)},
                              {"not_timed", m.not_timed},
                              {"sector_source", optional_json(m.sector_source)}});
    }
    json outcomes = json::array();
    for (const TestOutcome& o : r.outcomes) {
      outcomes.push_back({{"test", o.test},
                          {"program", o.program},
                          {"repetition", o.repetition},
                          {"status", o.status},
                          {"exit_code", o.exit_code}});
    }
    list.push_back({{"uuid", r.uuid},
                    {"started_at", r.started_at},
                    {"finished_at", r.finished_at},
                    {"complete", r.complete},
                    {"engine", r.engine},
                    {"version", r.version},
                    {"build", r.build},
                    {"repeat", r.repeat},
                    {"label", r.label},
                    {"note", r.note},
                    {"record", record_json(r.record)},
                    {"machine",
                     {{"hostname", r.machine.hostname},
                      {"cpu_model", r.machine.cpu_model},
                      {"cpu_mhz", r.machine.cpu_mhz},
                      {"memory_kb", r.machine.memory_kb},
                      {"kernel", r.machine.kernel},
                      {"disk", r.machine.disk}}},
                    {"measurements", measurements},
                    {"outcomes", outcomes}});
  }
  return json{{"kestrelwick_runs", 1}, {"runs", list}}.dump(2) + "\n";
}

}  // namespace runner
