// ZORAB24 on the virtual PC: the screen after the run with its three result lines, and the key
// that starts the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/virtual_pc.h"
#include "tests/support/engine_setup_watch.h"
#include "tests/support/screen_text.h"
#include "tests/support/timed_spans.h"
#include "zorab24.h"

namespace {

using kw_test::screen_row;

// The title and description as show_title leaves them, rows 0 to 12.
const std::string TITLE_SCREEN[] = {
    "                     Kestrelwick Laboratory Benchmark Series ",
    "",
    "                   ZORAB24 Version 1.01:  Video Display Speeds",
    "                   -------------------------------------------",
    "",
    "        This benchmark does three tests of the speed of the video display.",
    "        The first test uses the ROM BIOS to write ten screens of 24 lines",
    "        each where no scrolling is necessary.  The second test writes 240",
    "        lines through the ROM BIOS and requires scrolling.  The third test",
    "        writes directly to the video display memory.  This third test does",
    "        not check for retraces and will cause snow on a Color Graphics",
    "        Adapter.",
    "",
};
constexpr int PROMPT_ROW = 13;
const std::string LABELS[] = {
    "                1. Teletype to refresh whole screen: ",
    "                2. Teletype with scrolling:          ",
    "                3. Blitz screen with REP STOSW:      ",
};

struct RunCase {
  const char* what;
  int64_t step_per_clock_reading_us;
  const char* time;  // each of the three
};

// The stopwatch reads the clock four times a measurement (date and time at start, time and date
// at stop), so a step of s per reading makes each measurement last s.
const RunCase RUN_CASES[] = {
    {"1,234 hundredths", 12'340'000, "   12.34"},
    {"faster than the clock's step", 0, "    0.00"},
    {"the stopwatch's overflow, printed as its value", 700'000'000, "  655.35"},
};

TEST(Zorab24, RedrawsTheTitleAndPrintsTheThreeTimesInTheUsersColours) {
  for (const RunCase& c : RUN_CASES) {
    SCOPED_TRACE(c.what);
    pc::VirtualPc vpc;
    vpc.clock().set({1989, 6, 14}, {10, 0, 0, 0});
    vpc.clock().set_step_per_reading_us(c.step_per_clock_reading_us);
    vpc.keys().type(" ");
    EXPECT_EQ(vpc.run(zorab24::run, {"ZORAB24", "30", "79"}), 0);
    std::vector<std::string> expected(std::begin(TITLE_SCREEN), std::end(TITLE_SCREEN));
    for (const std::string& label : LABELS) {
      expected.push_back(label + c.time);
      expected.push_back("");
    }
    expected.resize(25);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(vpc.row(r), screen_row(expected[r])) << "row " << r;
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        const bool banner = r == 0 && col >= 20 && col <= 60;
        ASSERT_EQ(vpc.attr(r, col), banner ? 79 : 30) << "row " << r << " col " << col;
      }
    }
    EXPECT_EQ(vpc.cursor(), (pc::CursorPos{PROMPT_ROW + 6, 0}));
    EXPECT_EQ(vpc.keys().left(), 0u);
  }
}

// Whatever the key, the run starts, and the prompt shows no echo of it when the first
// measurement starts (the first clock reading).
TEST(Zorab24, AnyKeyStartsTheRunWithoutBeingEchoed) {
  const pc::Key keys[] = {{0x2D, 'x'}, {0x1C, '\r'}, {0x01, 0x1B}, {0x3B, 0}};  // x, Enter, Esc, F1
  for (const pc::Key key : keys) {
    SCOPED_TRACE(testing::Message() << "scan code " << int{key.scan});
    pc::VirtualPc vpc;
    std::string prompt_row;
    pc::CursorPos cursor;
    vpc.clock().set_reading_observer([&](pc::ClockReading) {
      if (!prompt_row.empty()) return;
      prompt_row = vpc.row(PROMPT_ROW);
      cursor = vpc.cursor();
    });
    vpc.keys().press(key);
    EXPECT_EQ(vpc.run(zorab24::run, {"ZORAB24"}), 0);
    EXPECT_EQ(prompt_row, screen_row("        Press any key to begin ... "));
    EXPECT_EQ(cursor, (pc::CursorPos{PROMPT_ROW, 35}));
    EXPECT_EQ(vpc.row(PROMPT_ROW), screen_row(LABELS[0] + "    0.00"));
  }
}

// The direct test's code loads the BIOS data area's segment and the video memory's itself; the
// PC prepared both with the engine, so no span holds engine work of its own.
TEST(Zorab24, TheEngineSetsUpNothingInsideTheTimedSpans) {
  kw_test::EngineSetupWatch watch;
  pc::VirtualPc vpc({}, watch.processor());
  const kw_test::TimedSpans spans(vpc, [&] { return watch.setup_work(); });
  vpc.keys().type(" ");
  EXPECT_EQ(vpc.run(zorab24::run, {"ZORAB24"}), 0);
  EXPECT_EQ(spans.work(), std::vector<uint64_t>(3, 0));
}

}  // namespace
