#include "platform/results/results_channel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pc {

namespace {

// Names the descriptor of the page that holds the last span, for child programs.
constexpr const char* SPAN_PAGE_VARIABLE = "KESTRELWICK_RESULTS_SPAN";

void append_json_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      // Control bytes and CP437's upper half as \u00NN: the line stays ASCII and valid JSON.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void append_field(std::string& out, const char* name) {
  if (out.size() > 1) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

template <typename T>
void append_optional_number(std::string& out, const char* name, const std::optional<T>& value) {
  append_field(out, name);
  out += value ? std::to_string(*value) : "null";
}

void append_optional_string(std::string& out, const char* name, const std::optional<std::string>& value) {
  append_field(out, name);
  if (value) {
    append_json_string(out, *value);
  } else {
    out += "null";
  }
}

// The page a program makes for itself and its children ("PID:FD" in the environment: the maker's
// process and the descriptor). A child program, another process, finds its parent's page there;
// a second PC in the maker's own process starts a page of its own, with no spans left over.
// `made_fd` is the descriptor when this call made the page, -1 when it found it.
void* shared_span_page(size_t size, int& made_fd) {
  made_fd = -1;
  int fd = -1;
  if (const char* inherited = std::getenv(SPAN_PAGE_VARIABLE)) {
    char* end = nullptr;
    const long pid = std::strtol(inherited, &end, 10);
    if (*end == ':' && pid != getpid()) {
      const char* number = end + 1;
      const long n = std::strtol(number, &end, 10);
      if (end != number && *end == '\0' && n >= 0 && n <= INT32_MAX && fcntl(static_cast<int>(n), F_GETFD) != -1)
        fd = static_cast<int>(n);
    }
  }
  if (fd < 0) {
    fd = memfd_create("kestrelwick-span", 0);  // inherited by child programs on purpose
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      return nullptr;
    }
    made_fd = fd;
    setenv(SPAN_PAGE_VARIABLE, (std::to_string(getpid()) + ":" + std::to_string(fd)).c_str(), 1);
  }
  void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return page == MAP_FAILED ? nullptr : page;
}

}  // namespace

uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

ResultsChannel::ResultsChannel(std::string program, int fd, bool owns_fd)
    : program_(std::move(program)), fd_(fd), owns_fd_(owns_fd) {
  void* page = shared_span_page(sizeof(SpanQueue), page_fd_);
  shared_ = page != nullptr;
  spans_ = shared_ ? static_cast<SpanQueue*>(page) : &local_spans_;
}

ResultsChannel::~ResultsChannel() {
  flush();
  if (shared_) munmap(spans_, sizeof(SpanQueue));
  if (page_fd_ >= 0) close(page_fd_);
  if (owns_fd_) close(fd_);
}

void ResultsChannel::span_stopped() {
  const uint64_t stop_ns = monotonic_ns();
  // A span of 0 ns still counts as a span: 1 ns is the least the clock can say.
  const uint64_t span = stop_ns > start_ns_ ? stop_ns - start_ns_ : 1;
  SpanQueue& q = *spans_;
  if (q.count == SpanQueue::CAPACITY) {
    // Spans that never got a line: the oldest goes.
    q.first = (q.first + 1) % SpanQueue::CAPACITY;
    --q.count;
  }
  q.spans_ns[(q.first + q.count) % SpanQueue::CAPACITY] = span;
  ++q.count;
}

void ResultsChannel::record(const MeasurementRecord& measurement) {
  pending_ += measurement_json(program_, measurement, take_span().value_or(0));
}

std::optional<uint64_t> ResultsChannel::take_span() {
  SpanQueue& q = *spans_;
  if (q.count == 0) return std::nullopt;
  const uint64_t span = q.spans_ns[q.first % SpanQueue::CAPACITY];
  q.first = (q.first + 1) % SpanQueue::CAPACITY;
  --q.count;
  return span;
}

void ResultsChannel::flush() {
  size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t n = write(fd_, pending_.data() + written, pending_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error_.empty()) error_ = std::string("results channel: ") + std::strerror(n < 0 ? errno : EIO);
      break;
    }
    written += static_cast<size_t>(n);
  }
  pending_.clear();
}

std::string measurement_json(const std::string& program, const MeasurementRecord& measurement, uint64_t span_ns) {
  std::string out = "{";
  append_optional_string(out, "program", program);
  append_optional_string(out, "label", measurement.label);
  append_optional_number(out, "hundredths", measurement.hundredths);
  append_optional_string(out, "unit", measurement.unit);
  append_field(out, "overflow");
  out += measurement.overflow ? "true" : "false";
  append_field(out, "not_timed");
  out += measurement.not_timed ? "true" : "false";
  append_optional_string(out, "pc_index", measurement.pc_index);
  append_optional_string(out, "at_index", measurement.at_index);
  append_optional_number(out, "errors", measurement.errors);
  append_optional_number(out, "ns", span_ns != 0 ? std::optional<uint64_t>(span_ns) : std::nullopt);
  if (measurement.sector_source) append_optional_string(out, "sector_source", measurement.sector_source);
  out += "}\n";
  return out;
}

std::unique_ptr<ResultsChannel> results_channel_from_environment(const std::string& program) {
  const char* value = std::getenv("KESTRELWICK_RESULTS");
  if (value == nullptr || *value == '\0') return nullptr;
  const std::string text = value;
  if (text.rfind("fd:", 0) == 0) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str() + 3, &end, 10);
    const bool number = end != text.c_str() + 3 && *end == '\0' && n >= 0 && n <= INT32_MAX;
    const int flags = number ? fcntl(static_cast<int>(n), F_GETFL) : -1;
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY)
      throw std::runtime_error("KESTRELWICK_RESULTS=" + text + ": not a descriptor open for writing");
    return std::make_unique<ResultsChannel>(program, static_cast<int>(n), false);
  }
  const int fd = open(text.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) throw std::runtime_error("KESTRELWICK_RESULTS=" + text + ": " + std::strerror(errno));
  return std::make_unique<ResultsChannel>(program, fd, true);
}

}  // namespace pc
