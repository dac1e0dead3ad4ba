// The terminal frontend on a real (pseudo-)terminal: the probe program draws a known screen and
// the tests type at it, resize it, hang it up and kill it, then read the terminal back.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

using test::ExitStatus;
using test::PtySession;
using test::VtStyle;

std::string probe_path() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "terminal_probe";
}

// The probe's screen, as the terminal shows it at the end.
void expect_known_screen(const PtySession& s) {
  const auto& screen = s.screen();
  EXPECT_EQ(screen.row(0), "READY") << s.screen_text();
  EXPECT_EQ(screen.row(2), "\u2554\u2550\u2557");
  EXPECT_EQ(screen.row(3), "BLINK");
  EXPECT_EQ(screen.row(24), "LAST ROW" + std::string(71, ' ') + "Z");
  EXPECT_EQ(screen.cell(0, 0).style, (VtStyle{93, 44}));
  EXPECT_EQ(screen.cell(3, 0).style, (VtStyle{91, 40, false, false, true}));
  EXPECT_EQ(screen.cell(24, 79).style, (VtStyle{97, 41}));
}

// The probe's PC cursor is on row 5; its last text is on row 24, where the shell goes on below.
constexpr int LINE_AFTER_THE_PC_CURSOR = 6;
constexpr int LINE_AFTER_THE_LAST_TEXT = 25;

// The terminal is handed back: settings as before, cursor visible on the given line, colours
// reset.
void expect_terminal_handed_back(const PtySession& s, int cursor_row) {
  const termios now = s.settings_now();
  EXPECT_TRUE(test::same_terminal_modes(s.settings_before(), now));
  EXPECT_TRUE(now.c_lflag & ECHO);
  EXPECT_TRUE(now.c_lflag & ICANON);
  EXPECT_EQ(s.screen().cursor_row(), cursor_row);
  EXPECT_EQ(s.screen().cursor_col(), 0);
  EXPECT_TRUE(s.screen().cursor_visible());
  EXPECT_EQ(s.screen().current_style(), VtStyle{});
}

TEST(TerminalFrontendPty, RunsInRawModeAndFinishesWithTheScreenLeftAboveThePrompt) {
  PtySession s({probe_path(), "wait"}, 30, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  const termios running = s.settings_now();
  EXPECT_FALSE(running.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_EQ(running.c_oflag, s.settings_before().c_oflag) << "output processing is left alone";
  EXPECT_EQ(s.screen().cursor_row(), 5);
  EXPECT_EQ(s.screen().cursor_col(), 3);

  PtySession finished({probe_path(), "finish"}, 30, 80);
  ASSERT_EQ(finished.wait_exit(), (ExitStatus{0, 0}));
  expect_known_screen(finished);
  expect_terminal_handed_back(finished, LINE_AFTER_THE_LAST_TEXT);
}

class TerminalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignalTest, RestoresTheTerminalAndEndsWith128PlusTheSignal) {
  const int sig = GetParam();
  PtySession s({probe_path(), "wait"}, 30, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.signal(sig);
  ASSERT_EQ(s.wait_exit(), (ExitStatus{128 + sig, 0}));
  expect_known_screen(s);
  expect_terminal_handed_back(s, LINE_AFTER_THE_LAST_TEXT);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The other ways out: an exception through the frontend's scope (its destructor), exit() (the
// exit handler), and abort() and faults of the host's own code (their handlers, which say what
// happened and end the process by the signal). The screen stays as last drawn.
TEST(TerminalFrontendPty, EveryOtherWayOutHandsTheTerminalBack) {
  const struct {
    const char* action;
    ExitStatus status;
    bool reported;
  } cases[] = {
      {"throw", {2, 0}, false},      {"exit", {4, 0}, false},     {"abort", {-1, SIGABRT}, true},
      {"segv", {-1, SIGSEGV}, true}, {"fpe", {-1, SIGFPE}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    PtySession s({probe_path(), c.action}, 30, 80);
    ASSERT_EQ(s.wait_exit(), c.status);
    expect_known_screen(s);
    const int report_lines = c.reported ? 1 : 0;
    // Under qemu-user (the cross-built suite's tests) the emulator reports a program that a
    // signal ends with a line of its own, after ours.
    const int emulator_lines = s.output().find("qemu: uncaught target signal") != std::string::npos ? 1 : 0;
    expect_terminal_handed_back(s, LINE_AFTER_THE_LAST_TEXT + report_lines + emulator_lines);
    const std::string report =
        c.reported ? std::string("fault in host code: SIG") + sigabbrev_np(c.status.signal) : "fault in host code";
    EXPECT_EQ(s.output().find(report) != std::string::npos, c.reported);
  }
}

// Video memory written without a word to the PC still reaches the screen: the display scans it.
TEST(TerminalFrontendPty, TheDisplayShowsVideoMemoryWrittenDirectly) {
  PtySession s({probe_path(), "scan"}, 30, 80);
  EXPECT_TRUE(s.wait_for_text("SCANNED")) << s.screen_text();
  EXPECT_EQ(s.screen().row(0), "READY");
}

// A stop hands the terminal back with the cursor below the PC's; continuing takes it again and
// draws the whole screen.
TEST(TerminalFrontendPty, StopAndContinueHandTheTerminalOverAndBack) {
  PtySession s({probe_path(), "wait"}, 30, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.signal(SIGTSTP);
  ASSERT_TRUE(s.wait_stopped());
  EXPECT_TRUE(test::same_terminal_modes(s.settings_before(), s.settings_now()));
  EXPECT_EQ(s.screen().cursor_row(), LINE_AFTER_THE_PC_CURSOR);
  EXPECT_TRUE(s.screen().cursor_visible());

  const size_t before = s.output().size();
  s.signal(SIGCONT);
  ASSERT_TRUE(s.wait_for([&] { return s.output().find("\x1b[2J", before) != std::string::npos; })) << "redrawn";
  EXPECT_FALSE(s.settings_now().c_lflag & (ECHO | ICANON | ISIG));
  expect_known_screen(s);
  EXPECT_EQ(s.screen().cursor_row(), 5);

  s.signal(SIGTERM);
  ASSERT_EQ(s.wait_exit(), (ExitStatus{128 + SIGTERM, 0}));
  expect_terminal_handed_back(s, LINE_AFTER_THE_LAST_TEXT);
}

// Standard output redirected, the keys still typed on the terminal: read raw and unechoed, one
// at a time, and the terminal's settings given back on the way out.
TEST(TerminalFrontendPty, KeysFromTheTerminalAreRawWhenOnlyTheOutputIsRedirected) {
  const struct {
    const char* name;
    int signal;  // 0: type a key
    ExitStatus status;
    std::string written;
  } cases[] = {
      {"key", 0, {0, 0}, "1E61\n"},
      {"terminated", SIGTERM, {128 + SIGTERM, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string directory = ::testing::TempDir() + "console-XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr);
    const std::string written_path = directory + "/out";
    PtySession s({"/bin/sh", "-c", "exec \"$0\" console > \"$1\"", probe_path(), written_path}, 25, 80);
    ASSERT_TRUE(s.wait_for([&] { return !(s.settings_now().c_lflag & (ECHO | ICANON)); })) << "raw while it runs";
    if (c.signal == 0) {
      s.send("a");
    } else {
      s.signal(c.signal);
    }
    ASSERT_EQ(s.wait_exit(), c.status);
    EXPECT_EQ(s.output(), "") << "nothing echoed";
    EXPECT_TRUE(test::same_terminal_modes(s.settings_before(), s.settings_now()));
    EXPECT_EQ(test::file_text(written_path), c.written);
    std::filesystem::remove_all(directory);
  }
}

TEST(TerminalFrontendPty, TypedKeysArriveAsPcKeys) {
  const struct {
    std::string bytes;
    std::string shown;
  } keys[] = {
      {"a", "1E61"},      {"\x1b[A", "4800"},
      {"\x1b", "011B"},                      // alone: Esc once the terminal has been silent for a moment
      {"\x1bOP", "3B00"}, {"\x03", "2E03"},  // Ctrl-C is the break key, not a signal
      {"\x1bx", "2D00"},  {"\r", "1C0D"},
  };
  // 30 rows: the final screen then stays in place, so the last key's row can be read after it.
  PtySession s({probe_path(), "keys", std::to_string(std::size(keys))}, 30, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  std::string shown;
  for (const auto& key : keys) {
    s.send(key.bytes);
    shown += (shown.empty() ? "" : " ") + key.shown;
    EXPECT_TRUE(s.wait_for([&] { return s.screen().row(1) == shown; })) << s.screen().row(1) << " for " << key.shown;
  }
  EXPECT_EQ(s.wait_exit(), (ExitStatus{0, 0}));
  expect_terminal_handed_back(s, LINE_AFTER_THE_LAST_TEXT);
}

// F12 is the frontend's: the screen goes into a PNG, the program gets no key, and the file is
// named once the terminal is handed back.
TEST(TerminalFrontendPty, F12WritesTheScreenAsAPng) {
  test::TempDir dir;
  PtySession s({probe_path(), "keys", "1", dir.path().string()}, 30, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.send("\x1b[24~");
  s.send("a");
  EXPECT_EQ(s.wait_exit(), (ExitStatus{0, 0}));
  EXPECT_EQ(s.screen().row(1), "1E61");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("screen-0001.png")));
  bool named = false;
  for (int row = 0; row < 30; ++row)
    named |= s.screen().row(row) == "Screenshot written to " + dir.file("screen-0001.png");
  EXPECT_TRUE(named);
}

// The graphics screen: sixels where the terminal answers the device attributes query with 4,
// else half blocks and the line naming the PNG.
TEST(TerminalFrontendPty, TheGraphicsScreenIsSixelsOnlyWhereTheTerminalHasThem) {
  const struct {
    const char* reply;
    bool sixel;
  } cases[] = {{"\x1b[?62;4;22c", true}, {"\x1b[?62;22c", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    test::TempDir dir;
    PtySession s({probe_path(), "graphics", dir.path().string()}, 30, 80);
    ASSERT_TRUE(s.wait_for_output("\x1b[c", 0));
    s.send(c.reply);
    s.send("a");
    EXPECT_EQ(s.wait_exit(), (ExitStatus{0, 0}));
    // The last frame: by then the reply was read, however late it came.
    const std::string last = s.output().substr(s.output().rfind("\x1b[H\x1b[2J"));
    EXPECT_EQ(last.find("\x1bP") != std::string::npos, c.sixel);
    EXPECT_EQ(last.find("\xE2\x96\x80") != std::string::npos, !c.sixel);
    if (!c.sixel) {
      EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("screen-0001.png")));
      EXPECT_NE(last.find("Exact picture: " + dir.file("screen-0001.png")), std::string::npos);
    }
  }
}

// A terminal window closed: with SIGHUP ignored the key wait ends; with the handler the process
// ends with 129 and does not hang writing to a terminal that is gone.
TEST(TerminalFrontendPty, HangUpEndsTheProgram) {
  const struct {
    std::vector<std::string> args;
    ExitStatus status;
  } cases[] = {
      {{"keys", "5"}, {3, 0}},
      {{"wait"}, {128 + SIGHUP, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> argv{probe_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PtySession s(argv, 25, 80);
    ASSERT_TRUE(s.wait_for_text("READY"));
    s.hang_up();
    EXPECT_EQ(s.wait_exit(), c.status);
  }
}

TEST(TerminalFrontendPty, ResizedTerminalIsRedrawnAndClipped) {
  PtySession s({probe_path(), "keys", "1"}, 25, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  const size_t before = s.output().size();
  s.resize(12, 40);
  ASSERT_TRUE(s.wait_for([&] { return s.output().find("\x1b[2J", before) != std::string::npos; }))
      << "redrawn while waiting for a key";
  EXPECT_TRUE(s.wait_for_text("READY"));
  EXPECT_EQ(s.screen().row(2), "\u2554\u2550\u2557");

  s.send("q");
  ASSERT_EQ(s.wait_exit(), (ExitStatus{0, 0}));
  // The last text is on row 24, below the 12-row terminal: the rows above it go into the
  // history, and the shell goes on below it.
  const std::vector<std::string>& history = s.screen().history();
  ASSERT_GE(history.size(), 14u) << s.screen_text();
  EXPECT_EQ(history[history.size() - 14], "READY");
  EXPECT_EQ(history[history.size() - 12], "\u2554\u2550\u2557");
  EXPECT_TRUE(s.screen().row(10).starts_with("LAST ROW")) << s.screen_text();
  expect_terminal_handed_back(s, 11);
}

}  // namespace
