// The terminal frontend on a real (pseudo-)terminal: the probe program draws a known screen and
// the tests type at it, resize it, hang it up and kill it, then read the terminal back.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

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

// The terminal is handed back: settings as before, cursor visible on the line below the
// picture, colours reset.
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
  expect_terminal_handed_back(finished, 25);
}

class TerminalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignalTest, RestoresTheTerminalAndEndsWith128PlusTheSignal) {
  const int sig = GetParam();
  PtySession s({probe_path(), "wait"}, 30, 80);
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.signal(sig);
  ASSERT_EQ(s.wait_exit(), (ExitStatus{128 + sig, 0}));
  expect_known_screen(s);
  expect_terminal_handed_back(s, 25);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The other ways out: an exception through the frontend's scope (its destructor; the screen
// stays as last drawn), exit() (the exit handler) and abort() (the SIGABRT handler).
TEST(TerminalFrontendPty, EveryOtherWayOutHandsTheTerminalBack) {
  const struct {
    const char* action;
    ExitStatus status;
  } cases[] = {
      {"throw", {2, 0}},
      {"exit", {4, 0}},
      {"abort", {-1, SIGABRT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    PtySession s({probe_path(), c.action}, 30, 80);
    ASSERT_EQ(s.wait_exit(), c.status);
    expect_known_screen(s);
    expect_terminal_handed_back(s, 25);
  }
}

TEST(TerminalFrontendPty, TypedKeysArriveAsPcKeys) {
  const struct {
    std::string bytes;
    std::string shown;
  } keys[] = {
      {"a", "1E61"},
      {"\x1b[A", "4800"},
      {"\x1b", "011B"},  // alone: Esc once the terminal has been silent for a moment
      {"\x1bOP", "3B00"},
      {"\x03", "2E03"},  // Ctrl-C is the break key, not a signal
      {"\x1bx", "2D00"},
      {"\r", "1C0D"},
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
  expect_terminal_handed_back(s, 25);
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
  // The final 25 rows went through the 12-row terminal: the top ones into its history.
  ASSERT_EQ(s.screen().history().size(), 14u);
  EXPECT_EQ(s.screen().history()[0], "READY");
  EXPECT_EQ(s.screen().row(10), "LAST ROW");
  expect_terminal_handed_back(s, 11);
}

}  // namespace
