// What the runner shows of the archive: one run's measurements (text, CSV or JSON), runs side by
// side with ratios, and the runs as one JSON document that another archive can import.
#pragma once

#include <string>
#include <vector>

#include "runner/archive.h"

namespace runner {

enum class Format { TEXT, CSV, JSON };

std::string report(const Run& run, Format format);

// The first run is the base: each other run's precise figure is divided by the base's
// (above 1: slower than the base).
std::string compare(const std::vector<Run>& runs, Format format);

// {"kestrelwick_runs": 1, "runs": [...]}, every field of each run and its measurements.
std::string export_runs(const std::vector<Run>& runs);
// Throws ArchiveError for a document that is not such an export.
std::vector<Run> import_document(const std::string& document);

// A speed index as printed ("447.5", ">1011.0") as a number; none for "N/A" or none.
std::optional<double> index_value(const std::optional<std::string>& printed);

}  // namespace runner
