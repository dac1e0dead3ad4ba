// ZORABXT on a real terminal with real outside programs: Debian's bwbasic running our ZORAB12,
// and WIN.COM scripts that record how they were started or draw on the screen. Drive C: is a directory of the test's
// own (the current directory); drive D: holds the outside programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/file_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* BWBASIC = "/usr/bin/bwbasic";

// The launcher started in `c` with test `test`, drive D: at `d` and PATH D:\.
test::PtySession start_launcher(const test::TempDir& c, const std::filesystem::path& d, const char* test) {
  const std::string command = "cd '" + c.path().string() + "' && KESTRELWICK_PC_DRIVE_D='dir:" + d.string() +
                              "' KESTRELWICK_PC_PATH='D:\\' exec " + KW_BIN_DIR + "/zorabxt 7 112 " + test;
  return test::PtySession({"sh", "-c", command}, 25, 80);
}

void expect_clean_end(test::PtySession& session) {
  const std::optional<test::ExitStatus> status = session.wait_exit(20000);
  ASSERT_TRUE(status) << session.screen_text();
  EXPECT_EQ(*status, (test::ExitStatus{0, 0})) << session.screen_text();
  EXPECT_TRUE(test::same_terminal_modes(session.settings_before(), session.settings_now()));
}

TEST(ZorabxtEndToEnd, Test12RunsOurBasicProgramInBwbasicAndTakesTheTerminalBack) {
  ASSERT_EQ(access(BWBASIC, X_OK), 0) << "Debian's bwbasic is not installed (build.sh installs it)";
  const test::TempDir c;
  std::filesystem::copy_file(std::string(KW_BIN_DIR) + "/ZORAB12", c.path() / "ZORAB12");
  const std::filesystem::path d = c.path() / "basic";
  std::filesystem::create_directories(d);
  std::filesystem::create_symlink(BWBASIC, d / "BASICA.EXE");
  test::PtySession session = start_launcher(c, d, "12");
  ASSERT_TRUE(session.wait_for_text("Drive, path, and name of BASIC Interpreter:", 20000)) << session.screen_text();
  session.send("basica\r");
  expect_clean_end(session);
  // The interpreter wrote on the PC's screen, below the launcher's text, and it stays there.
  const std::string screen = session.screen_text();
  const size_t title = screen.find("BENCHMARK 12:  BASICA Interpreter Programs");
  ASSERT_NE(title, std::string::npos) << screen;
  EXPECT_NE(screen.find("Sum: 50005000", title), std::string::npos) << screen;
  // bwbasic's TIMER counts whole seconds: the figure is the mean over seconds of passes.
  std::smatch figure;
  ASSERT_TRUE(std::regex_search(screen, figure,
                                std::regex(R"(10000 passes of a FOR loop: +(\d+\.\d{3}) sec, the mean of (\d+) runs)")))
      << screen;
  EXPECT_GT(std::stod(figure[1]), 0.0) << screen;
  EXPECT_GT(std::stoi(figure[2]), 1) << screen;
}

// What an outside program writes, where it puts it and in its colours, is the PC's screen, over
// the launcher's and left there when it ends; what is typed at the PC reaches it.
TEST(ZorabxtEndToEnd, AnOutsideProgramsOutputIsThePcsScreenAndStaysWhenItEnds) {
  const test::TempDir c;
  const std::filesystem::path d = c.path() / "win";
  std::filesystem::create_directories(d / "WINDOWS");
  const std::filesystem::path win = d / "WINDOWS" / "WIN.COM";
  std::ofstream(win) << "#!/bin/sh\n"
                     << "printf '\\033[5;10H\\033[1;33;44mOUTSIDE\\033[0m\\r\\nName? '\n"
                     << "read answer\n"
                     << "echo \"typed $answer on $TERM\"\n";
  chmod(win.c_str(), 0755);
  test::PtySession session = start_launcher(c, d, "30");
  ASSERT_TRUE(session.wait_for_text("Drive and directory where Windows is:", 20000)) << session.screen_text();
  session.send("d:\\windows\r");
  ASSERT_TRUE(session.wait_for_text("Name?", 10000)) << session.screen_text();
  session.send("hello\r");
  expect_clean_end(session);
  const test::VtScreen& screen = session.screen();
  EXPECT_NE(screen.row(0).find("Kestrelwick Laboratory Benchmark Series"), std::string::npos) << session.screen_text();
  EXPECT_EQ(screen.row(4).substr(0, 16), "         OUTSIDE") << session.screen_text();
  const test::VtStyle style = screen.cell(4, 9).style;
  EXPECT_TRUE(style.foreground == 93 || (style.foreground == 33 && style.bold)) << style.foreground;
  EXPECT_EQ(style.background, 44);
  // Written over the launcher's lines, whose ends stay, as on a terminal.
  EXPECT_EQ(screen.row(5).substr(0, 16), "Name? hello     ") << session.screen_text();
  EXPECT_EQ(screen.row(6).substr(0, 20), "typed hello on xterm") << session.screen_text();
}

TEST(ZorabxtEndToEnd, Test30StartsWinComInTheTypedDirectoryWithTheSuitesTestProgram) {
  const test::TempDir c;
  const std::filesystem::path d = c.path() / "win";
  std::filesystem::create_directories(d / "WINDOWS");
  const std::filesystem::path record = c.path() / "record";
  const std::filesystem::path win = d / "WINDOWS" / "WIN.COM";
  std::ofstream(win) << "#!/bin/sh\n"
                     << "{ echo \"$*\"; pwd -P; [ -t 0 ] && stty -a | grep -o -- ' -\\?icanon'; } > '"
                     << record.string() << "'\n";
  chmod(win.c_str(), 0755);
  test::PtySession session = start_launcher(c, d, "30");
  ASSERT_TRUE(session.wait_for_text("Drive and directory where Windows is:", 20000)) << session.screen_text();
  session.send("d:\\windows\r");
  expect_clean_end(session);
  const std::string text = test::file_text(record);
  // Its argument, its working directory, and the terminal in its own (canonical) mode.
  EXPECT_EQ(text, "C:\\ZORAB30.EXE\n" + std::filesystem::canonical(d / "WINDOWS").string() + "\n icanon\n");
}

// With the launcher's output redirected, what the outside program writes goes there too, as
// plain lines.
TEST(ZorabxtEndToEnd, AnOutsideProgramsTextReachesARedirectedOutputAsPlainLines) {
  const test::TempDir c;
  const std::filesystem::path win = c.path() / "WIN.COM";
  std::ofstream(win) << "#!/bin/sh\nprintf '\\033[1;33mOUTSIDE\\033[0m\\r\\n\\033]0;title\\007next line\\n'\n";
  chmod(win.c_str(), 0755);
  const std::string out = c.file("out.txt");
  test::PtySession session(
      {"sh", "-c", "cd '" + c.path().string() + "' && exec " + KW_BIN_DIR + "/zorabxt 7 112 30 > '" + out + "'"}, 25,
      80);
  ASSERT_TRUE(
      session.wait_for([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }, 20000));
  session.send("c:\\\r");
  expect_clean_end(session);
  const std::string text = test::file_text(out);
  EXPECT_NE(text.find("OUTSIDE\nnext line\n"), std::string::npos) << text;
}

// With the launcher's input a pipe, the outside program reads to the end of that input too.
TEST(ZorabxtEndToEnd, AnOutsideProgramMeetsTheEndOfARedirectedInput) {
  const test::TempDir c;
  const std::filesystem::path win = c.path() / "WIN.COM";
  std::ofstream(win) << "#!/bin/sh\nwhile read line; do :; done\necho 'input ended'\n";
  chmod(win.c_str(), 0755);
  const std::string out = c.file("out.txt");
  test::PtySession session({"sh", "-c",
                            "cd '" + c.path().string() + "' && printf 'c:\\\\\\r' | exec " + KW_BIN_DIR +
                                "/zorabxt 7 112 30 > '" + out + "'"},
                           25, 80);
  expect_clean_end(session);
  const std::string text = test::file_text(out);
  EXPECT_NE(text.find("input ended\n"), std::string::npos) << text;
}

// An outside program gets nothing of the PC's: not its memory files, not a descriptor the PC
// was given (here /etc/hostname at 7), and for its standard streams a terminal of its own.
TEST(ZorabxtEndToEnd, AnOutsideProgramGetsNoDescriptorOfThePcs) {
  const test::TempDir c;
  const std::filesystem::path d = c.path() / "win";
  std::filesystem::create_directories(d / "WINDOWS");
  const std::filesystem::path record = c.path() / "record";
  const std::filesystem::path win = d / "WINDOWS" / "WIN.COM";
  std::ofstream(win) << "#!/bin/sh\n"
                     << "find /proc/$$/fd -mindepth 1 -fprintf '" << record.string() << "' '%f %l\\n'\n"
                     << "exit 0\n";  // the shell stays while find lists its descriptors
  chmod(win.c_str(), 0755);
  const std::string command = "cd '" + c.path().string() + "' && KESTRELWICK_PC_DRIVE_D='dir:" + d.string() +
                              "' exec " + KW_BIN_DIR + "/zorabxt 7 112 30 7</etc/hostname";
  test::PtySession session({"sh", "-c", command}, 25, 80);
  ASSERT_TRUE(session.wait_for_text("Drive and directory where Windows is:", 20000)) << session.screen_text();
  session.send("d:\\windows\r");
  expect_clean_end(session);
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  // What the shell holds: its standard streams and its own descriptor of the script.
  std::map<int, std::string> held;
  for (std::string line; std::getline(text, line);) {
    held[std::stoi(line)] = line.substr(line.find(' ') + 1);
  }
  ASSERT_EQ(held.count(0), 1u) << text.str();
  EXPECT_EQ(held[0].rfind("/dev/pts/", 0), 0u) << held[0];
  for (const auto& [fd, target] : held) {
    if (fd <= 2) {
      EXPECT_EQ(target, held[0]) << fd;
    } else {
      EXPECT_EQ(target, win.string()) << "descriptor " << fd << " of the PC's reached the program";
    }
  }
}

// Ctrl-C typed while an outside program runs is that program's: the PC waits on and ends as usual.
TEST(ZorabxtEndToEnd, CtrlCInTheOutsideProgramLeavesThePcRunning) {
  const test::TempDir c;
  const std::filesystem::path d = c.path() / "win";
  std::filesystem::create_directories(d / "WINDOWS");
  const std::filesystem::path record = c.path() / "record";
  const std::filesystem::path win = d / "WINDOWS" / "WIN.COM";
  std::ofstream(win) << "#!/bin/sh\n"
                     << "trap 'echo interrupted > \"" << record.string() << "\"; exit 0' INT\n"
                     << "printf 'WINDOWS-READY\\033[?25h'\n"  // ends as a frame does, which wait_for waits for
                     << "sleep 10 & wait\n";
  chmod(win.c_str(), 0755);
  test::PtySession session = start_launcher(c, d, "30");
  ASSERT_TRUE(session.wait_for_text("Drive and directory where Windows is:", 20000)) << session.screen_text();
  session.send("d:\\windows\r");
  ASSERT_TRUE(session.wait_for([&] { return session.output().find("WINDOWS-READY") != std::string::npos; }, 10000));
  session.send("\x03");
  expect_clean_end(session);
  EXPECT_TRUE(std::filesystem::exists(record)) << "the program got the interrupt";
}

}  // namespace
