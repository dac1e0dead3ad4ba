// The runner's menu on a real terminal: every test of the suite listed by its number, one started
// on the terminal, and the menu back when it ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RunnerMenu, ListsTheSuitesTestsRunsTheChosenOneAndComesBack) {
  const test::TempDir home;
  test::PtySession session({"env", "XDG_CONFIG_HOME=" + home.path().string(), "XDG_DATA_HOME=" + home.path().string(),
                            std::string(KW_BIN_DIR) + "/kestrelwick"},
                           25, 80);
  ASSERT_TRUE(session.wait_for_output("Test number to run, Q to quit:", 0, 20000)) << session.screen_text();
  for (const char* listed : {"7  Print speed", "12  BASIC interpreter programs", "17  Colour display evaluation",
                             "28  Processor instruction mix", "30  Windows display information"}) {
    EXPECT_NE(session.screen_text().find(listed), std::string::npos) << listed << "\n" << session.screen_text();
  }
  session.send("99\r");  // no such test: the menu again
  session.send("28\r");
  ASSERT_TRUE(session.wait_for_output("Press Enter for the menu.", 0, 60000)) << session.screen_text();
  EXPECT_NE(session.screen_text().find("8086/8088 Instruction Set:"), std::string::npos) << session.screen_text();
  const size_t before = session.output().size();
  session.send("\r");
  ASSERT_TRUE(session.wait_for_output("Test number to run", before, 20000)) << session.screen_text();
  session.send("q\r");
  const std::optional<test::ExitStatus> status = session.wait_exit(20000);
  ASSERT_TRUE(status) << session.screen_text();
  EXPECT_EQ(*status, (test::ExitStatus{0, 0}));
  EXPECT_TRUE(test::same_terminal_modes(session.settings_before(), session.settings_now()));
}

}  // namespace
