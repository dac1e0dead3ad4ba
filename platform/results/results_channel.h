// The results channel: beside the screen, one JSON line a measurement for a program that drives
// the tests (the runner), written to the file or descriptor that KESTRELWICK_RESULTS names.
//
// The stopwatch reads the host's monotonic clock at its two ends (span_started, span_stopped);
// the program, when it prints the measurement's figures, hands them over as printed (record).
// Spans wait for their lines in order (a program may time several spans before it prints them)
// in one small page shared with child programs, so a companion that times the work in its own
// process hands its span to the parent that prints the line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pc {

// One measurement as the program shows it: every text exactly as printed, trimmed of blanks.
struct MeasurementRecord {
  std::string label;
  std::optional<uint32_t> hundredths;  // none: no time printed (an overflow, a time not modelled)
  bool overflow = false;
  bool not_timed = false;               // a modelled machine did not time the work: there is no time
  std::string unit = "s";               // of the time: seconds, or milliseconds a sector or seek
  std::optional<std::string> pc_index;  // none: the program prints no such figure
  std::optional<std::string> at_index;
  std::optional<uint32_t> errors;  // where the program counts errors
  // The sector tests': what the sectors were read from (SectorDevice::source); only their lines
  // carry the field.
  std::optional<std::string> sector_source;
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

  // Makes the measurement's line with the oldest span that has no line yet (stopped in this
  // process or a child's) and takes it off the queue; a measurement without a span of its own
  // carries none. The line waits in memory with the others until `flush`, so what a measurement
  // costs the program between its spans is no system call.
  void record(const MeasurementRecord& measurement);
  // Takes the oldest span that has no line yet off the queue, in nanoseconds, without a line:
  // for a caller that compares the stopwatch's work with other work rather than printing it (a
  // benchmark). None when no span waits.
  std::optional<uint64_t> take_span();
  // Writes the lines made so far, in one write, so lines of programs sharing the channel never
  // interleave: before a child program starts (its lines then come after its parent's earlier
  // ones) and when the program ends.
  void flush();

  // The first failure to write a line, for the program's end; empty when every line went out.
  const std::string& error() const { return error_; }

 private:
  std::string program_;
  int fd_;
  bool owns_fd_;
  uint64_t start_ns_ = 0;
  // Only one program of a family runs at a time (a parent waits for its child), so the queue
  // needs no lock.
  struct SpanQueue {
    static constexpr uint32_t CAPACITY = 30;
    uint32_t first;  // the oldest span without a line
    uint32_t count;
    uint64_t spans_ns[CAPACITY];
  };
  SpanQueue* spans_;  // in the page shared with child programs, or local_spans_
  SpanQueue local_spans_{};
  bool shared_ = false;
  int page_fd_ = -1;  // the page's descriptor where this channel made it
  std::string error_;
  std::string pending_;  // lines made and not yet written
};

// The JSON line of one measurement (with its newline); `span_ns` 0 for none.
std::string measurement_json(const std::string& program, const MeasurementRecord& measurement, uint64_t span_ns);

// The channel that KESTRELWICK_RESULTS names ("fd:N" or a path, appended to), or none when it is
// unset or empty. Throws std::runtime_error naming the value when it cannot be opened.
std::unique_ptr<ResultsChannel> results_channel_from_environment(const std::string& program);

}  // namespace pc
