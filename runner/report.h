// What the runner shows of the archive: one run's measurements (text, CSV or JSON), runs side by
// side with ratios, and the runs as one JSON document that another archive can import.
#pragma once

#include <string>
#include <vector>

#include "runner/archive.h"
#include "runner/statistics.h"

namespace runner {

enum class Format { TEXT, CSV, JSON, HTML };  // HTML: html_report.h

struct ReportOptions {
  bool wide = false;    // every column, lines as long as they need; else 80 columns
  bool colour = false;  // warnings and incomplete runs in colour (a terminal without NO_COLOR)
};

std::string report(const Run& run, Format format, const ReportOptions& options = {});

// The first run is the base: each other run's speed is told against it from the median times
// ("1.23× faster"); in CSV and JSON as the speed-up, the base's time over the run's.
std::string compare(const std::vector<Run>& runs, Format format, const ReportOptions& options = {});

// The run's measurements summarised from the figures of its clock (the host's, or a modelled or
// reference machine's).
std::vector<Summary> summaries_of(const Run& run);
// How a program that did not end well ended: "zorab26 (repetition 2): failed, exit status 1".
std::string outcome_words(const TestOutcome& outcome);
// A run as column heads and legends name it: "run 3", or a reference machine's name.
std::string run_name(const Run& run);

// {"kestrelwick_runs": 1, "runs": [...]}, every field of each run and its measurements.
std::string export_runs(const std::vector<Run>& runs);
// Throws ArchiveError for a document that is not such an export, or that holds a value no export
// holds, naming the run and the field (runner/import.h reads a file of any size).
std::vector<Run> import_document(const std::string& document);

// A speed index as printed ("447.5", ">1011.0") as a number; none for "N/A" or none.
std::optional<double> index_value(const std::optional<std::string>& printed);

}  // namespace runner
