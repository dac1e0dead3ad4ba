// The results channel: beside the screen, one JSON line a measurement for a program that drives
// the tests (the runner), written to the file or descriptor that KESTRELWICK_RESULTS names.
//
// The stopwatch reads the host's monotonic clock at its two ends (span_started, span_stopped);
// the program, when it prints the measurement's figures, hands them over as printed (record).
// The span's nanoseconds live in one small page shared with child programs, so a companion that
// times the work in its own process hands its span to the parent that prints the line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pc {

// One measurement as the program shows it: every text exactly as printed, trimmed of blanks.
struct MeasurementRecord {
  std::string label;
  std::optional<uint32_t> hundredths;   // none: no time printed (an overflow, a time not modelled)
  bool overflow = false;
  std::string unit = "s";               // of the time: seconds, or milliseconds a sector or seek
  std::optional<std::string> pc_index;  // none: the program prints no such figure
  std::optional<std::string> at_index;
  std::optional<uint32_t> errors;  // where the program counts errors
};

// The host's CLOCK_MONOTONIC in nanoseconds.
uint64_t monotonic_ns();

class ResultsChannel {
 public:
  // Writes to `fd` (closed at the end when `owns_fd`); `program` names the lines' program.
  ResultsChannel(std::string program, int fd, bool owns_fd);
  ~ResultsChannel();
  ResultsChannel(const ResultsChannel&) = delete;
  ResultsChannel& operator=(const ResultsChannel&) = delete;

  // The two clock reads of the stopwatch. Nothing else happens between them.
  void span_started() { start_ns_ = monotonic_ns(); }
  void span_stopped();

  // Writes the measurement with the last span stopped (in this process or a child's) and forgets
  // that span, so a measurement without a span of its own carries none.
  void record(const MeasurementRecord& measurement);

  // The first failure to write a line, for the program's end; empty when every line went out.
  const std::string& error() const { return error_; }

 private:
  std::string program_;
  int fd_;
  bool owns_fd_;
  uint64_t start_ns_ = 0;
  uint64_t* shared_span_ns_;    // 0: no span; the page is shared with child programs
  uint64_t local_span_ns_ = 0;  // where no shared page could be made
  std::string error_;
};

// The JSON line of one measurement (with its newline); `span_ns` 0 for none.
std::string measurement_json(const std::string& program, const MeasurementRecord& measurement, uint64_t span_ns);

// The channel that KESTRELWICK_RESULTS names ("fd:N" or a path, appended to), or none when it is
// unset or empty. Throws std::runtime_error naming the value when it cannot be opened.
std::unique_ptr<ResultsChannel> results_channel_from_environment(const std::string& program);

}  // namespace pc
