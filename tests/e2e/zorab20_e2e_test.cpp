// zorab20 on a real terminal, as a person runs it: the question answered at the keyboard, the
// results on the screen, and the terminal given back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string ZORAB20 = std::string(KW_BIN_DIR) + "/zorab20";

// The label from column 8, the time from column 32, the indices from columns 48 and 64.
bool is_result_row(const std::string& row, const std::string& label) {
  std::string prefix = "        " + label;
  prefix.resize(32, ' ');
  static const std::regex result(R"([ \d]{3}\.\d\d {10}([ >\d]{5}\.\d| {4}N/A) {9}[ >\d]{5}\.\d)");
  return row.size() > 32 && row.substr(0, 32) == prefix && std::regex_match(row.substr(32), result);
}

int row_of(const test::VtScreen& screen, const std::string& text) {
  for (int r = 0; r < 25; ++r) {
    if (screen.row(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

TEST(Zorab20EndToEnd, AnsweredYesItTimesAllSixLoopsAndGivesTheTerminalBack) {
  test::PtySession session({ZORAB20}, 30, 80);
  ASSERT_TRUE(session.wait_for_text("IS THIS OK?", 30000)) << session.screen_text();
  // A key typed while the program still throws away earlier keys is lost: type until it is taken.
  for (int tries = 0; tries < 10 && !session.wait_for_text("Speed Index", 500); ++tries) session.send("y");
  const std::optional<test::ExitStatus> status = session.wait_exit(60000);
  ASSERT_TRUE(status) << session.screen_text();
  EXPECT_EQ(*status, (test::ExitStatus{0, 0}));

  const test::VtScreen& screen = session.screen();
  EXPECT_EQ(row_of(screen, "PLEASE NOTE"), -1) << session.screen_text();
  const int first = row_of(screen, "Conventional Read:");
  ASSERT_GE(first, 0) << session.screen_text();
  const char* const labels[] = {"Conventional Read:", "Conventional Write:", "Expanded Read:",
                                "Expanded Write:",    "Extended Read:",      "Extended Write:"};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(is_result_row(screen.row(first + i), labels[i])) << screen.row(first + i);
  EXPECT_TRUE(test::same_terminal_modes(session.settings_before(), session.settings_now()));
}

TEST(Zorab20EndToEnd, OnAPcWithoutExpandedAndExtendedMemoryItAsksNothing) {
  test::PtySession session({"env", "KESTRELWICK_PC_EMS_KB=0", "KESTRELWICK_PC_EXTENDED_KB=0", ZORAB20}, 30, 80);
  const std::optional<test::ExitStatus> status = session.wait_exit(60000);
  ASSERT_TRUE(status) << session.screen_text();
  EXPECT_EQ(*status, (test::ExitStatus{0, 0}));
  const test::VtScreen& screen = session.screen();
  EXPECT_EQ(screen.row(11), "        Expanded Memory (Lotus/Intel EMS):              -- None --");
  EXPECT_EQ(screen.row(12), "        Extended Memory (Protected Mode 80286):         -- None --");
  EXPECT_TRUE(is_result_row(screen.row(18), "Conventional Read:")) << session.screen_text();
  EXPECT_TRUE(is_result_row(screen.row(19), "Conventional Write:")) << session.screen_text();
  EXPECT_EQ(screen.row(20), "");
  EXPECT_TRUE(test::same_terminal_modes(session.settings_before(), session.settings_now()));
}

// Answers in a file and results to a file, as a batch run does: the answer is not thrown away
// with the keys "already typed", and the erasing of the warning, whose rows lie above the top of
// an untouched screen then, ends.
TEST(Zorab20EndToEnd, AnswersFromARedirectedInputAndResultsToAFile) {
  const test::TempDir dir;
  const std::string out = dir.file("zorab20_batch.txt");
  const std::string command = "echo y | timeout 60 " + ZORAB20 + " > " + out;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = test::file_text(out);
  EXPECT_NE(text.find("IS THIS OK? Y"), std::string::npos) << text;
  EXPECT_NE(text.find("\tExtended Write:\t\t"), std::string::npos) << text;
}

}  // namespace
