#include "runner/statistics.h"

#include <algorithm>
#include <cmath>

namespace runner {

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<double> coefficient_of_variation(const std::vector<double>& values) {
  if (values.size() < 2) return std::nullopt;
  double mean = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  if (mean == 0) return std::nullopt;
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1)) / mean;
}

std::vector<Summary> summarise(const std::vector<Measurement>& measurements) {
  std::vector<Summary> out;
  std::vector<std::vector<const Measurement*>> members;
  for (const Measurement& m : measurements) {
    auto same = [&](const Summary& s) { return s.test == m.test && s.program == m.program && s.label == m.label; };
    auto found = std::find_if(out.begin(), out.end(), same);
    // A label the program measures more than once in one repetition (a disk test's passes)
    // counts each time as one more value.
    if (found == out.end()) {
      Summary s;
      s.test = m.test;
      s.program = m.program;
      s.label = m.label;
      s.unit = m.unit;
      out.push_back(std::move(s));
      members.emplace_back();
      found = out.end() - 1;
    }
    members[static_cast<size_t>(found - out.begin())].push_back(&m);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    Summary& s = out[i];
    std::vector<double> hundredths;
    std::vector<double> ns;
    for (const Measurement* m : members[i]) {
      if (m->hundredths) hundredths.push_back(*m->hundredths);
      if (m->ns) ns.push_back(static_cast<double>(*m->ns));
      if (m->errors) s.errors = s.errors.value_or(0) + *m->errors;
    }
    s.count = static_cast<int>(members[i].size());
    s.median_hundredths = median(hundredths);
    s.median_ns = median(ns);
    s.cv = coefficient_of_variation(ns);
    // The indices are printed texts (">1011.0", "N/A"): those of the repetition whose time lies
    // nearest the median stand for the measurement.
    const Measurement* nearest = members[i].front();
    if (s.median_hundredths) {
      for (const Measurement* m : members[i]) {
        if (m->hundredths && (!nearest->hundredths || std::fabs(*m->hundredths - *s.median_hundredths) <
                                                          std::fabs(*nearest->hundredths - *s.median_hundredths)))
          nearest = m;
      }
    }
    s.pc_index = nearest->pc_index;
    s.at_index = nearest->at_index;
  }
  return out;
}

}  // namespace runner
