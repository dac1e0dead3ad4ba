#include "runner/html_report.h"

#include <algorithm>
#include <cstdio>

#include "runner/figures.h"
#include "runner/markup.h"
#include "runner/plot.h"
#include "runner/report.h"
#include "runner/run_record.h"
#include "runner/statistics.h"
#include "runner/units.h"

namespace runner {

namespace {

constexpr const char* STYLE =
    "body{font-family:'DejaVu Sans',sans-serif;margin:2em;color:#111;max-width:1200px}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}"
    "table{border-collapse:collapse;margin:0.5em 0}"
    "th,td{padding:0.2em 0.7em;border-bottom:1px solid #ddd;text-align:left}"
    "td.number,th.number{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
    "svg{max-width:100%;height:auto}"
    "@media print{body{margin:0;font-size:8pt}th,td{padding:0.1em 0.4em}}"
    "tr.program td{font-weight:bold;background:#f4f4f4}"
    "dl{display:grid;grid-template-columns:max-content auto;gap:0.1em 1em;margin:0.5em 0}"
    "dt{color:#555}dd{margin:0}"
    ".warning{color:#8a5300}.incomplete{color:#b00}.version{color:#555;font-size:0.9em}";

std::string cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"number\">" : "<td>") + markup_text(text) + "</td>";
}

std::string page(const std::string& title, const std::string& body, const std::string& version) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + markup_text(title) +
         "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<h1>" + markup_text(title) + "</h1>\n" + body +
         "<p class=\"version\">Made by " + markup_text(version) + "</p>\n</body>\n</html>\n";
}

// A run's heading and its record as a list of names and values.
std::string run_section(const Run& run) {
  std::string out;
  if (figure_source(run) == FigureSource::reference) {
    out = "<h2>Reference " + markup_text(run.label) + ": " + markup_text(run.machine.cpu_model) + "</h2>\n";
    return out + "<p>The published times the speed indices divide by.</p>\n";
  }
  out = "<h2>Run " + std::to_string(run.id) + " on " + markup_text(run.machine.hostname) + "</h2>\n";
  if (!run.complete)
    out +=
        "<p class=\"incomplete\">This run is incomplete: it was interrupted or is still running, and its "
        "figures are only those of the programs that ended.</p>\n";
  std::vector<std::pair<std::string, std::string>> rows = {
      {"uuid", run.uuid},
      {"started", run.started_at},
      {"finished", run.finished_at},
      {"processor model", run.machine.cpu_model},
      {"memory", std::to_string(run.machine.memory_kb) + " KB"},
      {"kernel", run.machine.kernel},
      {"disk", run.machine.disk},
      {"repeat", run.repeat == 0 ? "automatic" : std::to_string(run.repeat)},
      {"suite version", run.version + (run.build.empty() ? "" : " (build " + run.build + ")")}};
  if (!run.label.empty()) rows.insert(rows.begin(), {"label", run.label});
  if (!run.note.empty()) rows.insert(rows.begin() + (run.label.empty() ? 0 : 1), {"note", run.note});
  rows.insert(rows.end(), run.record.begin(), run.record.end());
  out += "<dl>\n";
  for (const auto& [name, value] : rows)
    out += "<dt>" + markup_text(name) + "</dt><dd>" + markup_text(value) + "</dd>\n";
  return out + "</dl>\n";
}

std::string row_label(const Summary& s) { return s.meaning.per.empty() ? s.label : s.label + " per " + s.meaning.per; }

std::string time_of(const Summary* s) {
  if (!s) return "-";
  if (s->not_timed) return "not timed";
  const std::optional<double> t = s->per_operation_ns();
  return t ? time_text(*t) : "no time";
}

std::string optional_index(const std::optional<double>& index) { return index ? index_text(*index) : "-"; }

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
  return text;
}

// The indices as the program printed them, PC and AT.
std::string printed_indices(const Summary& s) {
  std::string text;
  for (const std::optional<std::string>& printed : {s.pc_printed, s.at_printed}) {
    if (printed) text += (text.empty() ? "" : " / ") + *printed;
  }
  return text;
}

std::string warnings_list(const std::vector<Summary>& summaries) {
  std::string items;
  for (const Summary& s : summaries) {
    for (const std::string& w : s.warnings)
      items += "<li class=\"warning\">" +
               markup_text(s.program + " " + s.label + (s.label.ends_with(':') ? " " : ": ") + w) + "</li>\n";
  }
  return items.empty() ? "" : "<h2>Warnings</h2>\n<ul>\n" + items + "</ul>\n";
}

// The programs that failed, hung, were missing or measured nothing, which the table cannot show.
std::string outcomes_list(const std::vector<Run>& runs) {
  std::string items;
  for (const Run& run : runs) {
    for (const TestOutcome& o : run.outcomes) {
      if (o.status == "done") continue;
      const std::string whose = runs.size() > 1 ? run_name(run) + ": " : "";
      items += "<li class=\"incomplete\">" + markup_text(whose + outcome_words(o)) + "</li>\n";
    }
  }
  return items.empty() ? "" : "<h2>Programs that did not end well</h2>\n<ul>\n" + items + "</ul>\n";
}

std::string charts(const std::vector<Run>& runs) { return "<h2>Charts</h2>\n" + plot_svg(runs); }

}  // namespace

std::string html_report(const Run& run, const std::string& version) {
  const std::vector<Summary> summaries = summaries_of(run);
  std::string body = run_section(run);
  body +=
      "<h2>Measurements</h2>\n<table class=\"measurements\">\n<thead><tr><th>measurement</th>"
      "<th class=\"number\">time</th><th class=\"number\">min</th><th class=\"number\">max</th>"
      "<th class=\"number\">spread</th><th class=\"number\">n</th><th class=\"number\">PC index</th>"
      "<th class=\"number\">AT index</th><th class=\"number\">printed</th><th class=\"number\">errors</th>"
      "</tr></thead>\n<tbody>\n";
  std::string program;
  for (const Summary& s : summaries) {
    if (s.program != program) {
      program = s.program;
      body += "<tr class=\"program\"><td colspan=\"10\">" + markup_text(program) + "</td></tr>\n";
    }
    const auto per = [&](const std::optional<double>& ns) {
      return ns ? time_text(*ns / s.meaning.operations) : std::string("-");
    };
    const bool indices = s.meaning.references.has_value();
    body += "<tr>" + cell(row_label(s)) + cell(time_of(&s), true) + cell(per(s.min_ns), true) +
            cell(per(s.max_ns), true) + cell(s.cv ? percent(*s.cv) : "-", true) +
            cell(std::to_string(s.times_ns.size()), true) + cell(indices ? optional_index(s.pc_index) : "", true) +
            cell(indices ? optional_index(s.at_index) : "", true) + cell(printed_indices(s), true) +
            cell(s.errors ? std::to_string(*s.errors) : "", true) + "</tr>\n";
  }
  body += "</tbody>\n</table>\n";
  body += outcomes_list({run}) + warnings_list(summaries) + charts({run});
  return page("Kestrelwick Laboratory Benchmark Series: " + run_name(run), body, version);
}

std::string html_compare(const std::vector<Run>& runs, const std::string& version) {
  std::vector<std::vector<Summary>> of_run;
  for (const Run& r : runs) of_run.push_back(summaries_of(r));
  ComparisonRows keys;  // program, comparison key
  std::vector<std::string> labels;
  for (const auto& summaries : of_run) {
    ComparisonRows run_keys;
    for (const Summary& s : summaries) run_keys.emplace_back(s.program, comparison_key(s.program, s.label));
    for (size_t i = 0; i < run_keys.size(); ++i) {
      if (std::find(keys.begin(), keys.end(), run_keys[i]) != keys.end()) continue;
      const auto place = static_cast<std::ptrdiff_t>(comparison_row_place(keys, run_keys, i));
      keys.insert(keys.begin() + place, run_keys[i]);
      labels.insert(labels.begin() + place, row_label(summaries[i]));
    }
  }
  std::string body;
  for (const Run& r : runs) body += run_section(r);
  body += "<h2>Measurements</h2>\n<table class=\"comparison\">\n<thead><tr><th>measurement</th>";
  for (size_t i = 0; i < runs.size(); ++i) {
    body += "<th class=\"number\">" + markup_text(run_name(runs[i])) + "</th>";
    if (i > 0) body += "<th class=\"number\">against " + markup_text(run_name(runs[0])) + "</th>";
  }
  body += "</tr></thead>\n<tbody>\n";
  std::string program;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].first != program) {
      program = keys[k].first;
      body += "<tr class=\"program\"><td colspan=\"" + std::to_string(2 * runs.size()) + "\">" + markup_text(program) +
              "</td></tr>\n";
    }
    const auto find = [&](size_t r) -> const Summary* {
      for (const Summary& s : of_run[r]) {
        if (s.program == keys[k].first && comparison_key(s.program, s.label) == keys[k].second) return &s;
      }
      return nullptr;
    };
    body += "<tr>" + cell(labels[k]);
    const Summary* base = find(0);
    for (size_t r = 0; r < runs.size(); ++r) {
      const Summary* s = find(r);
      body += cell(time_of(s), true);
      if (r == 0) continue;
      const bool both = s && base && s->median_ns && base->median_ns;
      body += cell(both ? speed_words(*base->median_ns, *s->median_ns) : "-", true);
    }
    body += "</tr>\n";
  }
  body += "</tbody>\n</table>\n";
  bool mixed = false;
  for (const Run& r : runs) mixed = mixed || figure_source(r) != figure_source(runs[0]);
  if (mixed) {
    body += "<p class=\"warning\">The figures of these runs come from different clocks: ";
    for (size_t i = 0; i < runs.size(); ++i)
      body += (i ? ", " : "") + markup_text(run_name(runs[i])) + " from the " +
              markup_text(figure_source_words(figure_source(runs[i])));
    body += ". Only the host clock's figures measure this host.</p>\n";
  }
  body += outcomes_list(runs);
  for (const auto& summaries : of_run) body += warnings_list(summaries);
  body += charts(runs);
  std::string title = "Kestrelwick Laboratory Benchmark Series: ";
  for (size_t i = 0; i < runs.size(); ++i) title += (i ? " against " : "") + run_name(runs[i]);
  return page(title, body, version);
}

}  // namespace runner
