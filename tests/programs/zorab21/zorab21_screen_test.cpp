#include "zorab21.h"

#include <gtest/gtest.h>

#include "common/compiler.h"
#include "platform/machine/virtual_pc.h"
#include "tests/support/engine_setup_watch.h"
#include "tests/support/timed_spans.h"
#include "zorab21a.h"

namespace {

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The stopwatch reads the clock four times (date and time at start, time and date at stop), so
// with the clock moving 5 s per reading each of the six measurements takes 5.00 s.
constexpr int64_t CLOCK_STEP_US = 5'000'000;

std::vector<std::string> screen_above_results() {
  return {
      "                     Kestrelwick Laboratory Benchmark Series ",
      "",
      "            ZORAB21 -- Processor Speed Benchmark Test -- Version 1.31",
      "            ---------------------------------------------------------",
      "",
      "        Tests 1 to 4 are loops written directly in machine instructions; each",
      "        takes about 10 seconds on a standard IBM PC.  Tests 5 and 6 are written",
      "        in a compiled high-level language: " + std::string(kw::compiler_name()) + ".",
      "        A higher \"Speed Index\" means a faster execution.  The hundredths of",
      "        seconds may vary slightly when the test is repeated.",
      "",
      "                                                  Speed Index   Speed Index",
      "                                        Time in   Relative to   Relative to",
      "                                        Seconds   4.77 Mhz PC   8.00 Mhz AT",
      "                                        -------   -----------   -----------",
  };
}

// A label that the result continues at column 40.
std::string result_row(const std::string& label, const std::string& result) {
  std::string row = "        " + label;
  row.resize(40, ' ');
  return row + result;
}

const std::vector<std::string> FIVE_RESULTS = {
    result_row("2. Do-Nothing Loop:", "  5.00        2.0           0.7"),
    result_row("3. Integer Add Loop:", "  5.00        2.0           0.4"),
    result_row("4. Integer Multiply Loop:", "  5.00        2.0           0.2"),
    result_row("5. String Sort and Move:", "  5.00        2.1           0.6"),
    result_row("6. Prime Number Sieve:", "  5.00        3.1           0.8"),
};

struct ScreenCase {
  const char* what;
  bool companion;  // ZORAB21A.EXE in the current directory
  bool silent;     // ... but one that ends without writing the result word
  std::vector<std::string> first_result;
};

const ScreenCase SCREEN_CASES[] = {
    {"with the companion", true, false, {result_row("1. 128K NOP Loop:", "  5.00        2.0           0.8")}},
    {"without the companion",
     false,
     false,
     {"        1. 128K NOP Loop:", "                ZORAB21A.EXE needed but could not be loaded !!!"}},
    // The result word is preset to the overflow value.
    {"with a companion that writes nothing", true, true, {result_row("1. 128K NOP Loop:", "Overflow: > 10 min")}},
};

TEST(Zorab21, ShowsBannerTitleDescriptionHeadersAndOneLinePerTest) {
  for (const ScreenCase& c : SCREEN_CASES) {
    SCOPED_TRACE(c.what);
    pc::VirtualPc vpc;
    vpc.clock().set_step_per_reading_us(CLOCK_STEP_US);
    if (c.companion && !c.silent) vpc.programs().add("ZORAB21A.EXE", zorab21a::run);
    if (c.silent) vpc.programs().add("ZORAB21A.EXE", [](pc::Pc&, const pc::Arguments&) { return 0; });
    EXPECT_EQ(vpc.run(zorab21::run, {"ZORAB21", "30", "79"}), 0);

    std::vector<std::string> expected = screen_above_results();
    expected.insert(expected.end(), c.first_result.begin(), c.first_result.end());
    expected.insert(expected.end(), FIVE_RESULTS.begin(), FIVE_RESULTS.end());
    expected.resize(25);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(vpc.row(r), padded(expected[r])) << "row " << r;
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        const bool banner = r == 0 && col >= 20 && col <= 60;
        ASSERT_EQ(vpc.attr(r, col), banner ? 79 : 30) << "row " << r << " col " << col;
      }
    }
  }
}

// What each timed span holds on the interpreter, from the loops as they are defined: test 1 runs
// 85 passes over 128K NOPs in the companion (its loop around the block is its own, so the figure
// may grow by a few instructions a pass); tests 2 to 4 load the outer count, then run per outer
// pass MOV CX, 4096 times the body and its LOOP, DEC BX and JNZ, test 4 storing its two operands
// first; tests 5 and 6 are compiled code and run no 16-bit instruction.
TEST(Zorab21, TimesEachLoopWithItsCountsAndNothingElse) {
  pc::VirtualPc vpc;
  vpc.programs().add("ZORAB21A.EXE", zorab21a::run);
  const kw_test::TimedSpans spans(vpc, kw_test::instructions_of(vpc));
  EXPECT_EQ(vpc.run(zorab21::run, {"ZORAB21"}), 0);
  const std::vector<uint64_t> work = spans.work();
  ASSERT_EQ(work.size(), 6u);
  constexpr uint64_t NOPS = 85 * 128 * 1024;
  EXPECT_GE(work[0], NOPS);
  EXPECT_LE(work[0], NOPS + 85 * 32);
  // The RET of the routine's 16-bit code falls inside the span too.
  constexpr uint64_t RET = 1;
  EXPECT_EQ(work[1], 1 + 480 * (1 + 4096 * 2 + 2) + RET);
  EXPECT_EQ(work[2], 1 + 120 * (1 + 4096 * 4 + 2) + RET);
  EXPECT_EQ(work[3], 2 + 1 + 44 * (1 + 4096 * 5 + 2) + RET);
  EXPECT_EQ(work[4], 0u);
  EXPECT_EQ(work[5], 0u);
}

// Neither the loops nor the companion's NOP passes hold engine work of its own in their spans.
TEST(Zorab21, TheEngineSetsUpNothingInsideTheTimedSpans) {
  kw_test::EngineSetupWatch watch;
  pc::VirtualPc vpc({}, watch.processor());
  vpc.programs().add("ZORAB21A.EXE", zorab21a::run);
  const kw_test::TimedSpans spans(vpc, [&] { return watch.setup_work(); });
  EXPECT_EQ(vpc.run(zorab21::run, {"ZORAB21"}), 0);
  EXPECT_EQ(spans.work(), std::vector<uint64_t>(6, 0));
}

}  // namespace
