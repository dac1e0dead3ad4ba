// The figures of one measurement over the runner's repetitions: the median and the spread of the
// nanosecond spans, and the median of the hundredths as the program printed them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/archive.h"

namespace runner {

// The median of the values (the mean of the middle two for an even count); none for none.
std::optional<double> median(std::vector<double> values);
// Standard deviation over the mean (sample deviation, n - 1), as a fraction; none below two values
// or for a mean of 0.
std::optional<double> coefficient_of_variation(const std::vector<double>& values);

// One measurement of a run: every repetition of one label of one test.
struct Summary {
  int test = 0;
  std::string program;
  std::string label;
  std::string unit;
  int count = 0;  // repetitions measured
  std::optional<double> median_hundredths;
  std::optional<std::string> pc_index;  // as printed, of the repetition nearest the median
  std::optional<std::string> at_index;
  std::optional<uint32_t> errors;  // the sum over the repetitions
  std::optional<double> median_ns;
  std::optional<double> cv;
};

// The run's measurements grouped by test and label, in the order they were measured.
std::vector<Summary> summarise(const std::vector<Measurement>& measurements);

}  // namespace runner
