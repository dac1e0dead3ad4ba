// The runner against programs whose behaviour the test knows: stand-ins in a directory of the
// test's own that ask the real programs' questions, write the results channel with spans the
// test chose, hang or fail.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runner/plot.h"
#include "runner/report.h"
#include "runner/run.h"
#include "runner/statistics.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before it becomes executable.
void write_program(const test::TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.file(name);
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

// A line of the results channel, as the programs write it.
std::string channel_line(const std::string& program, const std::string& label, const std::string& ns_expression) {
  // The shell's printf fills every %s in order, those in the label first and the span last. Label
  // "%s %s %s" with the arguments D, 3, N and 1 gives label "D 3 N" and ns 1. The arguments are
  // left to the shell, so they may be variables or arithmetic.
  return "printf '{\"program\":\"" + program + "\",\"label\":\"" + label +
         "\",\"hundredths\":5,\"unit\":\"s\",\"overflow\":false,\"pc_index\":\"3.6\",\"at_index\":\"1.0\",\"errors\":"
         "null,\"ns\":%s}\\n' " +
         ns_expression + " >>\"$KESTRELWICK_RESULTS\"\n";
}

// The order of members matters: data comes before archive, so the directory exists when the
// database is opened and outlives it on the way down.
struct RunnerTest : testing::Test {
  test::TempDir programs;
  test::TempDir work;
  test::TempDir data;
  runner::Archive archive{runner::open_sqlite(data.file("results.db"))};

  runner::RunPlan plan(const std::vector<std::string>& tests) {
    runner::RunPlan p;
    for (const std::string& t : tests) p.tests.push_back(runner::find_timed_test(t));
    p.programs_directory = programs.path().string();
    p.work_directory = work.path().string();
    p.time_limit = 10s;
    return p;
  }
  // The run is read back from the archive by its id, so the tests check what was stored and not
  // just what was returned. What the outcome alone tells, such as failures and interrupted, stays
  // in last.
  runner::Run execute(const runner::RunPlan& p, const std::atomic<bool>& stop = false_) {
    const runner::RunOutcome outcome = runner::execute_run(p, archive, stop, nullptr);
    last = outcome;
    return *archive.load(std::to_string(outcome.run_id));
  }
  runner::RunOutcome last;
  static const std::atomic<bool> false_;
};
const std::atomic<bool> RunnerTest::false_{false};

TEST_F(RunnerTest, TheOptionsAnswerEachQuestionWhenItIsAsked) {
  // Keys typed before its question would be lost to a program that empties the keyboard first.
  write_program(programs, "zorab23",
                "stty raw -echo\n"
                "printf 'Enter disk drive to test:    '\n"
                "drive=$(dd bs=1 count=1 2>/dev/null)\n"
                "printf '\\r\\n\\033[1;5HNumber of\\033[1;15Hrepetitions (1-9): '\n"
                "count=$(dd bs=1 count=1 2>/dev/null)\n"
                "printf '\\r\\nPrint screen after each?  '\n"
                "print=$(dd bs=1 count=1 2>/dev/null)\n" +
                    channel_line("ZORAB23", "%s %s %s", "\"$drive\" \"$count\" \"$print\" 1"));
  write_program(programs, "zorab20",
                "stty raw -echo\nprintf 'IS THIS OK? '\nanswer=$(dd bs=1 count=1 2>/dev/null)\n" +
                    channel_line("ZORAB20", "%s", "\"$answer\" 1"));
  runner::RunPlan p = plan({"23", "20"});
  p.answers.drive = 'D';
  p.answers.repetitions = 3;
  p.answers.allow_extended_write = true;
  const runner::Run run = execute(p);
  ASSERT_EQ(run.measurements.size(), 2u);
  // The plan gives no answer for the printing question, and N is what the program must receive.
  EXPECT_EQ(run.measurements[0].label, "D 3 N");
  EXPECT_EQ(run.measurements[1].label, "Y");
  EXPECT_TRUE(run.complete);
  p.answers.allow_extended_write = false;
  // This is a second run with its own measurements, so index 1 is again the answer to zorab20.
  EXPECT_EQ(execute(p).measurements.at(1).label, "N");
}

TEST_F(RunnerTest, RepeatsGiveTheMedianAndSpreadOfTheSpans) {
  // The spans of the three runs are 300, 100 and 200 ns (a counter in the work directory).
  write_program(programs, "zorab28",
                "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n >count\n" +
                    channel_line("ZORAB28", "mix", "$(( (n == 1) * 300 + (n == 2) * 100 + (n == 3) * 200 ))"));
  runner::RunPlan p = plan({"28"});
  p.repeat = 3;
  const runner::Run run = execute(p);
  EXPECT_EQ(run.measurements.size(), 3u);
  const std::vector<runner::Summary> summary = runner::summarise(run.measurements);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].count, 3);
  EXPECT_DOUBLE_EQ(*summary[0].median_ns, 200);
  EXPECT_DOUBLE_EQ(*summary[0].cv, 0.5);  // a deviation of 100 over a mean of 200
  EXPECT_DOUBLE_EQ(*summary[0].median_hundredths, 5);
  EXPECT_NE(runner::report(run, runner::Format::TEXT).find("50.0%"), std::string::npos);
}

TEST_F(RunnerTest, ATestNamedTwiceKeepsEachRunsOwnMeasurementOnce) {
  // Each run writes one line of its own span, 100 ns then 200 ns; neither is read twice.
  write_program(programs, "zorab28",
                "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n >count\n" +
                    channel_line("ZORAB28", "mix", "$((n * 100))"));
  runner::RunPlan p = plan({"28", "zorab28"});
  p.repeat = 1;
  const runner::Run run = execute(p);
  ASSERT_EQ(run.measurements.size(), 2u);
  EXPECT_EQ(run.measurements[0].ns, 100u);
  EXPECT_EQ(run.measurements[1].ns, 200u);
  EXPECT_EQ(run.outcomes.size(), 2u);
}

TEST_F(RunnerTest, AProgramThatHangsOrFailsIsReportedAndTheRunGoesOn) {
  write_program(programs, "zorab26", "exec sleep 60\n");
  write_program(programs, "zorab27", channel_line("ZORAB27", "seeks", "7") + "exit 3\n");
  write_program(programs, "zorab28", channel_line("ZORAB28", "mix", "9"));
  // The file test on a drive it may not write tells the screen and ends with status 0.
  write_program(programs, "zorab23", "echo 'CRITICAL ERROR: CANNOT CONTINUE -- DELETE D:\\KW003106 FROM DISK'\n");
  runner::RunPlan p = plan({"26", "27", "29", "28", "23"});  // no zorab29 here
  p.time_limit = 1s;
  const auto start = std::chrono::steady_clock::now();
  const runner::Run run = execute(p);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  ASSERT_EQ(run.outcomes.size(), 5u);
  EXPECT_EQ(run.outcomes[0].status, "timed out");
  EXPECT_EQ(run.outcomes[1].status, "failed");
  EXPECT_EQ(run.outcomes[1].exit_code, 3);
  EXPECT_EQ(run.outcomes[2].status, "missing");
  EXPECT_EQ(run.outcomes[3].status, "done");
  EXPECT_EQ(run.outcomes[4].status, "measured nothing");
  // What the failed program measured before it failed is kept.
  ASSERT_EQ(run.measurements.size(), 2u);
  EXPECT_EQ(run.measurements[0].label, "seeks");
  EXPECT_EQ(last.failures, 4);
  EXPECT_TRUE(run.complete);
  EXPECT_NE(runner::report(run, runner::Format::TEXT).find("zorab23 (repetition 1): measured nothing"),
            std::string::npos);
}

TEST_F(RunnerTest, AnInterruptedRunKeepsWhatWasMeasuredAndStaysIncomplete) {
  // The second program says it has started through a FIFO, whose reader waits for it.
  const std::string started = work.file("started");
  ASSERT_EQ(mkfifo(started.c_str(), 0600), 0);
  write_program(programs, "zorab28", channel_line("ZORAB28", "mix", "9"));
  write_program(programs, "zorab21", "echo started >'" + started + "'\nexec sleep 60\n");
  std::atomic<bool> stop{false};
  std::thread interrupter([&] {
    std::ifstream(started).get();
    stop = true;
  });
  const runner::Run run = execute(plan({"28", "21", "28"}), stop);
  interrupter.join();
  EXPECT_TRUE(last.interrupted);
  EXPECT_FALSE(run.complete);
  ASSERT_EQ(run.measurements.size(), 1u);
  EXPECT_EQ(run.outcomes.size(), 1u);
  EXPECT_NE(runner::report(run, runner::Format::TEXT).find("[incomplete]"), std::string::npos);
}

TEST_F(RunnerTest, ShortProgramsRepeatMoreByDefaultAndWarmUpsAreNotKept) {
  // Each run of a stand-in adds a line to its own count; its measurement carries that number.
  const auto counting = [&](const std::string& name, const std::string& then) {
    write_program(
        programs, name,
        "echo x >>" + name + ".count\nn=$(wc -l <" + name + ".count)\n" + channel_line(name, "run", "$n") + then);
  };
  counting("zorab28", "");
  counting("zorab26", "exit 1\n");
  runner::RunPlan p = plan({"28", "26"});
  p.repeat = runner::AUTOMATIC_REPEAT;
  p.warmup = 2;
  const runner::Run run = execute(p);
  std::vector<uint64_t> kept;
  for (const runner::Measurement& m : run.measurements)
    if (m.test == 28) kept.push_back(*m.ns);
  // Two warm-ups, then ten short repetitions; a program that fails stops at the three.
  EXPECT_EQ(kept, (std::vector<uint64_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  int failed = 0;
  for (const runner::TestOutcome& o : run.outcomes) failed += o.test == 26 && o.status == "failed";
  EXPECT_EQ(failed, runner::MIN_REPEAT);
  EXPECT_EQ(last.failures, runner::MIN_REPEAT);
}

TEST_F(RunnerTest, TheSuitesOwnProgramsOnTheirTerminals) {
  // ZORAB21 finds its companion beside it, in the programs' directory.
  runner::RunPlan p = plan({"28", "21"});
  p.programs_directory = KW_BIN_DIR;
  p.time_limit = 120s;
  const runner::Run run = execute(p);
  ASSERT_EQ(run.outcomes.size(), 2u);
  for (const runner::TestOutcome& o : run.outcomes) EXPECT_EQ(o.status, "done") << o.program;
  // One line comes from ZORAB28 and six from ZORAB21, in the plan's order.
  ASSERT_EQ(run.measurements.size(), 7u);
  EXPECT_EQ(run.measurements[0].label, "8086/8088 Instruction Set:");
  EXPECT_EQ(run.measurements[1].label, "1. 128K NOP Loop:");
  for (const runner::Measurement& m : run.measurements) {
    EXPECT_TRUE(m.ns && *m.ns > 0) << m.label;
    EXPECT_TRUE(m.hundredths) << m.label;
  }
}

TEST(RunnerChannel, LinesThatAreNoMeasurementAreSkipped) {
  const std::vector<runner::Measurement> m = runner::parse_channel(
      "{\"program\":\"P\",\"label\":\"\",\"hundredths\":null,\"ns\":12}\nnot json\n{\"program\":\"P\",\"lab"
      "\n{\"program\":\"P\",\"label\":\"x\",\"not_timed\":true,\"sector_source\":\"file C:\\\\SECTORS\"}",
      28, 2);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(m[1].not_timed);
  EXPECT_EQ(m[1].sector_source, "file C:\\SECTORS");
  EXPECT_FALSE(m[0].not_timed);
  EXPECT_EQ(m[0].label, "measurement 1");  // a label the screen did not give
  EXPECT_FALSE(m[0].hundredths);
  EXPECT_EQ(m[0].ns, 12u);
  EXPECT_EQ(m[0].repetition, 2);
}

runner::Run run_with(int64_t id, const std::string& at_index, uint64_t ns) {
  runner::Run run;
  run.id = id;
  run.uuid = "run" + std::to_string(id);
  run.machine.hostname = "lab";
  runner::Measurement m;
  m.test = 28;
  m.program = "ZORAB28";
  m.label = "8086/8088 Instruction Set:";
  m.hundredths = 5;
  m.at_index = at_index;
  m.ns = ns;
  run.measurements.push_back(m);
  return run;
}

TEST(RunnerCompare, SpeedUpsAgainstTheFirstRun) {
  const std::vector<runner::Run> runs = {run_with(1, "100.0", 1000), run_with(2, ">200.0", 500)};
  const std::string csv = runner::compare(runs, runner::Format::CSV);
  // The precise indices are the references over the median spans; the speed-up, the base's over the run's.
  EXPECT_NE(csv.find("ZORAB28,8086/8088 Instruction Set:,1000,32130000,8950000,1,500,64260000,17900000,2"),
            std::string::npos)
      << csv;

  EXPECT_THROW(runner::plot_indices(runs, test::TempDir().file("indices.gif")), runner::ArchiveError);
}

// The command line: usage errors end with status 2, help with 0; what it said on stderr in `said`.
int kestrelwick(const std::string& args, const std::string& said = "/dev/null") {
  const int status = std::system(
      (std::string(KW_BIN_DIR) + "/kestrelwick " + args + " >/dev/null 2>'" + said + "' </dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using test::file_text;

// A signal that ends a run ends it as a shell reports one ended by that signal, with the run's
// temporary files gone.
TEST(RunnerCommandLine, ASignalEndsTheRunWith128PlusItAndLeavesNoTemporaryFiles) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    test::TempDir programs;
    test::TempDir temporary;
    const std::string started = programs.file("started");
    ASSERT_EQ(mkfifo(started.c_str(), 0600), 0);
    write_program(programs, "zorab28", "echo started >'" + started + "'\nexec sleep 60\n");
    const std::string command = "TMPDIR='" + temporary.path().string() + "' exec " + KW_BIN_DIR +
                                "/kestrelwick run 28 --programs '" + programs.path().string() + "' --archive '" +
                                temporary.file("r.db") + "' >/dev/null 2>&1 </dev/null";
    const pid_t runner = fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::ifstream(started).get();  // the program runs
    kill(runner, signal);
    int status = 0;
    ASSERT_EQ(waitpid(runner, &status, 0), runner);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
      EXPECT_EQ(entry.path().filename().string().rfind("kestrelwick-run-", 0), std::string::npos) << entry.path();
  }
}

TEST(RunnerCommandLine, ErrorsAUserCanActOnBeforeAnythingRuns) {
  test::TempDir dir;
  const std::string archive = " --archive " + dir.file("r.db");
  const struct {
    std::string args;
    int status;
    const char* said;
  } cases[] = {
      // The disk tests would ask for the drive again until their time limit.
      {"run 23 --drive Q" + archive, 2, "no drive Q:"},
      {"run 26 --drive q" + archive, 2, "drive_q"},
      {"run 27 --hard-disk 2" + archive, 2, "no hard disk 2"},
      // Refused before the runs are looked up: there are none.
      {"compare 1 2 --plot chart.gif" + archive, 2, ".png or .svg"},
      {"compare 1 2 --plot chart.svg" + archive, 1, "no run 1"},
  };
  for (const auto& c : cases) {
    const std::string said = dir.file("said");
    EXPECT_EQ(kestrelwick(c.args, said), c.status) << c.args;
    EXPECT_NE(file_text(said).find(c.said), std::string::npos) << c.args << ": " << file_text(said);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("chart.gif")));
}

// The label of each line comes from what the program printed, also when that went to a file.
TEST(RunnerChannel, TheLabelIsFilledWhenStandardOutputIsRedirected) {
  test::TempDir dir;
  const std::string channel = dir.file("results.jsonl");
  for (const char* program : {"zorab28", "zorab21"}) {
    const std::string command = "cd " + std::string(KW_BIN_DIR) + " && KESTRELWICK_RESULTS='" + channel + "' ./" +
                                program + " </dev/null >'" + dir.file("screen.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const std::vector<runner::Measurement> m = runner::parse_channel(file_text(channel), 0, 1);
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[0].label, "8086/8088 Instruction Set:");
  EXPECT_EQ(m[1].label, "1. 128K NOP Loop:");
  EXPECT_EQ(m[6].label, "6. Prime Number Sieve:");
}

TEST(RunnerCommandLine, UsageErrorsAndHelp) {
  test::TempDir dir;
  // A named archive keeps these cases away from the user's own results.
  const std::string archive = " --archive " + dir.file("r.db");
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"", 2},  // no terminal: no menu
      {"frobnicate", 2},
      {"run --repeat 0" + archive, 2},
      {"run 99" + archive, 2},
      {"run --drive 12" + archive, 2},
      {"run --repeat" + archive, 2},
      {"report --format xml" + archive, 2},
      {"compare 1" + archive, 2},
      {"import" + archive, 2},
      {"--help", 0},
      {"run --help", 0},
      {"compare --help", 0},
      {"runs" + archive, 0},
      {"report 5" + archive, 1},  // no such run
  };
  // The cases share one archive, but those with "run" are refused or only print help, so no run 5
  // exists when the last one asks for it.
  for (const auto& c : cases) EXPECT_EQ(kestrelwick(c.args), c.status) << c.args;
}

}  // namespace
