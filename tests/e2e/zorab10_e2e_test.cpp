// zorab10 in a pseudo-terminal, as an operator runs it: the identification typed, the tables on
// the terminal in the PC's own characters, and every table byte unchanged in the printer's file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/file_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string ZORAB10 = std::string(KW_BIN_DIR) + "/zorab10";

TEST(Zorab10EndToEnd, TheTablesReachTheFileAndTheTerminal) {
  test::TempDir dir;
  const std::string out = dir.file("out.prn");
  test::PtySession session({"env", "-C", dir.path().string(), "KESTRELWICK_PC_FRONTEND=terminal",
                            "KESTRELWICK_PC_PRINTER=file:" + out, ZORAB10},
                           25, 80);
  ASSERT_TRUE(session.wait_for_text("HIT ANY KEY TO CONTINUE")) << session.screen_text();
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text("Please enter your name:")) << session.screen_text();
  session.send("Ann\rACME\r12\r");
  const std::optional<test::ExitStatus> status = session.wait_exit(10000);
  ASSERT_TRUE(status) << session.screen_text();
  EXPECT_EQ(*status, (test::ExitStatus{0, 0}));
  // The high table's last row in the PC's own characters (code 255 is a blank).
  EXPECT_NE(session.screen_text().find("240   ≡   ±   ≥   ≤   ⌠   ⌡   ÷   ≈   °   ∙   ·   √   ⁿ   ²   ■"),
            std::string::npos)
      << session.screen_text();

  const std::string printed = test::file_text(out);
  std::string last_row = "240";
  for (int code = 240; code <= 255; ++code) last_row += "   " + std::string(1, static_cast<char>(code));
  EXPECT_NE(printed.find("\r\n" + last_row + "\n\n\r\n\f\r\n"), std::string::npos);
  EXPECT_EQ(printed.substr(0, 3), "\f\r\n");
}

}  // namespace
