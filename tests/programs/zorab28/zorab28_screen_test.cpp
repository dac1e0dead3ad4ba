#include "zorab28.h"

#include <gtest/gtest.h>

#include "common/compiler.h"
#include "platform/machine/virtual_pc.h"
#include "tests/support/engine_setup_watch.h"
#include "tests/support/timed_spans.h"

namespace {

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The screen after the run, the last row of which is the result line.
const std::string SCREEN[] = {
    "                     Kestrelwick Laboratory Benchmark Series ",
    "",
    "           ZORAB28 Version 1.01: Processor Speed Instruction Mix Test",
    "           ----------------------------------------------------------",
    "",
    "        This test measures processor speed by executing a mix of 8086/8088",
    "        machine instructions of every class and 32-bit arithmetic compiled",
    "        by " + std::string(kw::compiler_name()) + ".  A higher \"Speed Index\" means a faster execution.",
    "        The hundredths of seconds may vary when the test is repeated.",
    "        80286 and 80386 instruction set tests have not yet been implemented.",
    "",
    "                                                   Speed Index   Speed Index",
    "                                        Time in    Relative to   Relative to",
    "                                        Seconds    4.77 Mhz PC   8.00 Mhz AT",
    "                                        -------    -----------   -----------",
    "        8086/8088 Instruction Set:      ",
};
constexpr int RESULT_ROW = 15;

struct RunCase {
  const char* what;
  int64_t step_per_clock_reading_us;
  const char* result;
};

// The stopwatch reads the clock four times (date and time at start, time and date at stop), so a
// step of s per reading makes the run last s.
const RunCase RUN_CASES[] = {
    {"as fast as the 8 MHz AT", 8'950'000, "  8.95         3.6           1.0"},
    {"as slow as the 4.77 MHz PC", 32'130'000, " 32.13         1.0           0.3"},
    {"faster than the clock's step", 0, "  0.00     >3213.0        >895.0"},
};

TEST(Zorab28, PrintsBannerTitleDescriptionHeadersAndTheResultLine) {
  for (const RunCase& c : RUN_CASES) {
    SCOPED_TRACE(c.what);
    pc::VirtualPc vpc;
    vpc.clock().set({1989, 6, 14}, {10, 0, 0, 0});
    vpc.clock().set_step_per_reading_us(c.step_per_clock_reading_us);
    EXPECT_EQ(vpc.run(zorab28::run, {"ZORAB28", "30", "79"}), 0);
    for (int r = 0; r < RESULT_ROW; ++r) EXPECT_EQ(vpc.row(r), padded(SCREEN[r])) << "row " << r;
    EXPECT_EQ(vpc.row(RESULT_ROW), padded(std::string(SCREEN[RESULT_ROW]) + c.result));
    for (int r = RESULT_ROW + 1; r < 25; ++r) EXPECT_EQ(vpc.row(r), padded("")) << "row " << r;
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        const bool banner = r == 0 && col >= 20 && col <= 60;
        ASSERT_EQ(vpc.attr(r, col), banner ? 79 : 30) << "row " << r << " col " << col;
      }
    }
    EXPECT_EQ(vpc.cursor().row, RESULT_ROW + 1);
    EXPECT_EQ(vpc.cursor().col, 0);
  }
}

// The timed span holds 1,500 passes of the mix, each 3,720 instructions give or take the two
// whose path depends on the flags, and nothing else the interpreter runs.
TEST(Zorab28, TimesFifteenHundredPassesOfTheMix) {
  pc::VirtualPc vpc;
  const kw_test::TimedSpans spans(vpc, kw_test::instructions_of(vpc));
  EXPECT_EQ(vpc.run(zorab28::run, {"ZORAB28"}), 0);
  ASSERT_EQ(spans.work().size(), 1u);
  EXPECT_GE(spans.work()[0], 1500u * (3720 - 2));
  EXPECT_LE(spans.work()[0], 1500u * (3720 + 2));
}

// The engine sets up nothing of its own inside the span: the PC prepared the segments of the
// mix's code and of the program's data before the stopwatch started.
TEST(Zorab28, TheEngineSetsUpNothingInsideTheTimedSpan) {
  kw_test::EngineSetupWatch watch;
  pc::VirtualPc vpc({}, watch.processor());
  const kw_test::TimedSpans spans(vpc, [&] { return watch.setup_work(); });
  EXPECT_EQ(vpc.run(zorab28::run, {"ZORAB28"}), 0);
  EXPECT_EQ(spans.work(), std::vector<uint64_t>{0});
}

}  // namespace
