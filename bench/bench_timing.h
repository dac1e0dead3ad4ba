// The benchmarks' clock and the figures they report of a set of samples.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace bench {

inline double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

struct Figures {
  double median = 0;
  double best = 0;
};

inline Figures figures(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples.front()};
}

}  // namespace bench
