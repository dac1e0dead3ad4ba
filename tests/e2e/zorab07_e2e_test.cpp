// zorab07 in a pseudo-terminal, as an operator runs it: the answers typed, and the bytes that
// reached the printer sink compared, for a file and for a command's standard input.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/file_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string ZORAB07 = std::string(KW_BIN_DIR) + "/zorab07";

TEST(Zorab07EndToEnd, TheTextAndTheReportReachTheSink) {
  for (const std::string kind : {"file:", "command:cat > "}) {
    test::TempDir dir;
    std::ofstream(dir.file("ZORAB07.DAT"), std::ios::binary) << "alpha\r\nbeta\f\r\n";
    const std::string out = dir.file("out.prn");
    test::PtySession session({"env", "-C", dir.path().string(), "KESTRELWICK_PC_FRONTEND=terminal",
                              "KESTRELWICK_PC_PRINTER=" + kind + out, ZORAB07},
                             25, 80);
    ASSERT_TRUE(session.wait_for_text("HIT ANY KEY TO CONTINUE")) << session.screen_text();
    session.send(" ");
    ASSERT_TRUE(session.wait_for_text("Please enter your name:")) << session.screen_text();
    session.send("Ann Smith\r");
    ASSERT_TRUE(session.wait_for_text("make and model:")) << session.screen_text();
    session.send("Acme 9\r");
    ASSERT_TRUE(session.wait_for_text("tag number:")) << session.screen_text();
    session.send("12\r");
    ASSERT_TRUE(session.wait_for_text("Laser Printer? (Y/N)")) << session.screen_text();
    session.send("n\r");
    ASSERT_TRUE(session.wait_for_text("buffered? (Y/N)")) << session.screen_text();
    session.send("n\r");
    session.send("\x1b");  // Esc alone: the silence after it makes it the Esc key
    ASSERT_TRUE(session.wait_for_text("[ 27 ]")) << session.screen_text();
    session.send("E\x1b[4~");
    ASSERT_TRUE(session.wait_for_text("Special Feature:")) << session.screen_text();
    session.send("Bold\r");
    ASSERT_TRUE(session.wait_for_text("key to begin test")) << session.screen_text();
    session.send("\r");
    const std::optional<test::ExitStatus> status = session.wait_exit(10000);
    ASSERT_TRUE(status) << session.screen_text();
    EXPECT_EQ(*status, (test::ExitStatus{0, 0})) << kind;

    const std::string printed = test::file_text(out);
    const std::string text =
        "\x1b"
        "E\x1b"
        "Ealpha\r\n\x1b"
        "Ebeta\f\r\n\a\r\n";
    EXPECT_EQ(printed.substr(0, text.size()), text) << kind;
    EXPECT_NE(printed.find("\r\n       Throughput report for: [Acme 9]\r\n"
                           "               Tag Number is: [ 12 ]\r\n"
                           "                   Author is: [Ann Smith]\r\n"
                           "             Special feature: [Bold]\r\n"
                           "      Special feature string: [ 27 ][ 69 ]\r\n"),
              std::string::npos)
        << kind;
    EXPECT_EQ(printed.substr(printed.size() - 3), "\f\r\n") << kind;
  }
}

TEST(Zorab07EndToEnd, ACommandThatFailsMakesTheRunFail) {
  test::TempDir dir;
  std::ofstream(dir.file("ZORAB07.DAT"), std::ios::binary) << "alpha\r\n";
  test::PtySession session({"env", "-C", dir.path().string(), "KESTRELWICK_PC_FRONTEND=terminal",
                            "KESTRELWICK_PC_PRINTER=command:cat > /dev/null; exit 4", ZORAB07},
                           25, 80);
  ASSERT_TRUE(session.wait_for_text("HIT ANY KEY TO CONTINUE")) << session.screen_text();
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text("Please enter your name:")) << session.screen_text();
  session.send("A\rB\r1\rn\rn\r\x1b[4~\r");
  const std::optional<test::ExitStatus> status = session.wait_exit(10000);
  ASSERT_TRUE(status) << session.screen_text();
  EXPECT_NE(status->code, 0);
  EXPECT_NE(session.output().find("the command ended with status 4"), std::string::npos) << session.output();
}

}  // namespace
