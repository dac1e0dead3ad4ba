// What the results channel adds to a measurement, and what the runner adds to a program.
//
// 1. One stopwatch span (stopwatch_start, stopwatch_stop: four DOS clock calls) with and without
//    the channel, in the same run: the channel's two clock reads are all it puts inside a span.
// 2. The JSON line written after the span (to a file, as the runner has it).
// 3. Both against the shortest span the suite times on this machine (argument 1 in ns; by
//    default 210 µs, the coprocessor run of ZORAB29 on the development machine).
// 4. zorab28 started bare (standard streams to /dev/null) against the same program run by the
//    runner (its own terminal, the channel, the archive), median of ten each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/bench_machine.h"
#include "common/result_line.h"
#include "common/stopwatch.h"
#include "platform/cpu/engines.h"
#include "platform/pc.h"
#include "runner/run.h"

extern char** environ;

namespace {

constexpr int SPANS = 20'000;
constexpr int ROUNDS = 15;

uint64_t now_ns() { return pc::monotonic_ns(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median over rounds of the mean time of one start-stop pair.
double span_pair_ns(pc::Pc& pc) {
  std::vector<double> rounds;
  for (int r = 0; r < ROUNDS; ++r) {
    const uint64_t start = now_ns();
    for (int i = 0; i < SPANS; ++i) {
      kw::stopwatch_start(pc);
      kw::stopwatch_stop(pc);
    }
    rounds.push_back(static_cast<double>(now_ns() - start) / SPANS);
  }
  return median(rounds);
}

double record_ns(pc::ResultsChannel& channel) {
  pc::MeasurementRecord m;
  m.label = "8086/8088 Instruction Set:";
  m.hundredths = 2;
  m.pc_index = "1606.5";
  m.at_index = "447.5";
  std::vector<double> rounds;
  for (int r = 0; r < ROUNDS; ++r) {
    const uint64_t start = now_ns();
    for (int i = 0; i < 2'000; ++i) {
      channel.span_stopped();
      channel.record(m);
    }
    rounds.push_back(static_cast<double>(now_ns() - start) / 2'000);
  }
  return median(rounds);
}

double bare_run_ms(const std::string& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const uint64_t start = now_ns();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return static_cast<double>(now_ns() - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double shortest_ns = argc > 1 ? std::atof(argv[1]) : 210'000;
  char pattern[] = "/tmp/results-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;

  pc::Pc pc(bench::bench_machine(pc::interpreter_engine()));
  double alone = 0;
  double with_channel = 0;
  double line = 0;
  pc.run(
      [&](pc::Pc& p, const pc::Arguments&) {
        alone = span_pair_ns(p);
        const int fd = open((dir + "/channel.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        p.set_results(std::make_unique<pc::ResultsChannel>("BENCH", fd, true));
        with_channel = span_pair_ns(p);
        line = record_ns(*p.results());
        // Alone again, so a drift of the machine during the run shows.
        p.set_results(nullptr);
        alone = std::min(alone, span_pair_ns(p));
        return 0;
      },
      {"BENCH"}, {});
  const double inside = std::max(0.0, with_channel - alone);
  std::printf("stopwatch span alone:          %8.1f ns\n", alone);
  std::printf("with the results channel:      %8.1f ns (+%.1f ns inside the span)\n", with_channel, inside);
  std::printf("JSON line after the span:      %8.1f ns\n", line);
  std::printf("against the shortest span (%.0f us): %.4f%% inside, %.4f%% with the line\n", shortest_ns / 1000,
              100 * inside / shortest_ns, 100 * (inside + line) / shortest_ns);

  // The runner's whole cost per program.
  const std::string bin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::vector<double> bare;
  std::vector<double> run;
  runner::Archive archive(runner::open_sqlite(dir + "/results.db"));
  runner::RunPlan plan;
  plan.tests = {runner::find_timed_test("28")};
  plan.programs_directory = bin;
  plan.work_directory = dir;
  const std::atomic<bool> stop{false};
  for (int i = 0; i < 10; ++i) {
    bare.push_back(bare_run_ms(bin + "/zorab28"));
    const uint64_t start = now_ns();
    runner::execute_run(plan, archive, stop, nullptr);
    run.push_back(static_cast<double>(now_ns() - start) / 1e6);
  }
  std::printf("zorab28 bare:                  %8.1f ms (median of 10)\n", median(bare));
  std::printf("zorab28 through the runner:    %8.1f ms (+%.1f ms a program)\n", median(run),
              median(run) - median(bare));
  std::filesystem::remove_all(dir);
  return 0;
}
