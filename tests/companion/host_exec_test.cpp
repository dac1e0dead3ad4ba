// Load and execute on the host: the files of the current directory, and the child as a real
// process that writes into its parent's memory.
#include "platform/exec/host_launcher.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/companion.h"
#include "platform/cpu/engines.h"
#include "platform/dos/dos_memory.h"
#include "platform/exec/child_context.h"
#include "platform/host_machine.h"
#include "platform/pc.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace {

const std::string BIN_DIR = KW_BIN_DIR;

// The host PC as a program gets it, without a frontend, on the interpreter.
pc::Machine host_test_machine() {
  pc::PcConfig config;
  config.frontend = pc::FrontendKind::none;
  pc::Machine m = pc::host_machine(config, std::nullopt).machine;
  m.processor = {pc::interpreter_engine()};
  return m;
}

TEST(ChildContext, SurvivesItsVariableAndRefusesAnythingElse) {
  pc::ChildContext child;
  child.memory_fd = 7;
  child.parent_psp = 0x0105;
  child.image = {0x2000, 0x2010, 0x2020, 0xFFFE};
  const pc::ChildContext back = pc::parse_child_context(pc::child_context_text(child));
  EXPECT_EQ(back.memory_fd, 7);
  EXPECT_EQ(back.parent_psp, 0x0105);
  EXPECT_EQ(back.image.environment, 0x2000);
  EXPECT_EQ(back.image.psp, 0x2010);
  EXPECT_EQ(back.image.data_segment, 0x2020);
  EXPECT_EQ(back.image.stack_top, 0xFFFE);

  for (const char* bad : {"", "fd=7", "fd=x parent=0105 psp=2010 env=2000 data=2020 sp=FFFE",
                          "fd=7 parent=10105 psp=2010 env=2000 data=2020 sp=FFFE",
                          "fd=7 parent=0105 psp=2010 env=2000 data=2020 sp=FFFE extra"}) {
    EXPECT_THROW(pc::parse_child_context(bad), pc::ChildContextError) << bad;
  }
}

TEST(HostProgramLauncher, FindsAnExecutableOfTheCurrentDirectoryWhateverItsCaseAndExtension) {
  const test::TempDir temp;
  const std::filesystem::path& dir = temp.path();
  const auto file = [&](const char* name, bool executable) {
    std::ofstream(dir / name) << "#!/bin/true\n";
    chmod((dir / name).c_str(), executable ? 0755 : 0644);
  };
  file("zorab21a", true);
  file("zorab21a.cpp", false);
  file("Other.Exe", true);
  std::filesystem::create_directories(dir / "sub.exe");
  struct Case {
    const char* dos_name;
    const char* found;  // empty: nothing
  };
  const Case cases[] = {
      {"ZORAB21A.EXE", "zorab21a"}, {"zorab21a", "zorab21a"}, {"OTHER.EXE", "Other.Exe"},
      {"OTHER", "Other.Exe"},       {"SUB.EXE", ""},          {"ZORAB21.EXE", ""},
  };
  {
    test::WorkingDirectory cwd(dir);
    pc::Pc pc(host_test_machine());
    for (const Case& c : cases) {
      const std::optional<std::string> found = pc.launcher()->find(pc, c.dos_name);
      EXPECT_EQ(found.value_or(""), *c.found ? (dir / c.found).string() : "") << c.dos_name;
    }
  }
}

// The real ZORAB21A, a process of its own, writes into this process's PC memory: here with the
// parent's stack above 8000h, so the segment travels as a negative number.
TEST(HostProgramLauncher, TheCompanionProcessWritesIntoTheParentsMemory) {
  test::WorkingDirectory cwd(BIN_DIR);
  pc::Pc pc(host_test_machine());
  // The launcher hands the memory file on explicitly, whatever its close-on-exec flag says.
  fcntl(pc.memory().fd(), F_SETFD, FD_CLOEXEC);
  const uint16_t below = pc::DosMemory(pc.memory()).allocate(0x7F00, 8).segment;
  struct Outcome {
    uint16_t stack_segment = 0;
    uint16_t start_error = 0xFFFF;
    uint16_t result = 0;
    uint16_t free_before = 0;
    uint16_t free_after = 0;
  } outcome;
  pc.run(
      [&](pc::Pc& pc, const pc::Arguments&) {
        pc::DosMemory(pc.memory()).free(below);
        pc::StackFrame word(pc, 2);
        pc.memory().write16(word.linear(), 0xBEEF);
        outcome.stack_segment = word.address().segment;
        outcome.free_before = pc::DosMemory(pc.memory()).allocate(0xFFFF, 1).largest;
        outcome.start_error = kw::start_companion(pc, "ZORAB21A.EXE", "85", kw::companion_address(word.address()));
        outcome.free_after = pc::DosMemory(pc.memory()).allocate(0xFFFF, 1).largest;
        outcome.result = pc.memory().read16(word.linear());
        return 0;
      },
      {"ZORAB21.EXE"}, {});
  EXPECT_GE(outcome.stack_segment, 0x8000);
  EXPECT_EQ(outcome.start_error, 0);
  EXPECT_NE(outcome.result, 0xBEEF) << "the companion did not write the result word";
  EXPECT_LT(outcome.result, 6000) << "85 passes over the 128K NOPs in under a minute";
  EXPECT_EQ(outcome.free_after, outcome.free_before) << "the child's blocks are given back";
}

// Variables of 1.2 MB in all, set for the length of a scope (one variable may hold at most 128K).
class LargeEnvironment {
 public:
  LargeEnvironment() {
    for (int i = 0; i < COUNT; ++i) setenv(name(i).c_str(), std::string(120'000, 'x').c_str(), 1);
  }
  ~LargeEnvironment() {
    for (int i = 0; i < COUNT; ++i) unsetenv(name(i).c_str());
  }

 private:
  static constexpr int COUNT = 10;
  static std::string name(int i) { return "KW_LARGE_" + std::to_string(i); }
};

// A program started on a terminal with an environment that DOS cannot hold says so and ends
// with an error status, leaving the terminal as it found it.
TEST(HostProgramStart, AnEnvironmentOf1Point2MbEndsWithAClearErrorAndTheTerminalIntact) {
  const LargeEnvironment environment;
  test::PtySession session({BIN_DIR + "/zorab21a"}, 25, 80);
  const std::optional<test::ExitStatus> status = session.wait_exit(10000);
  ASSERT_TRUE(status.has_value()) << session.screen_text();
  EXPECT_EQ(*status, (test::ExitStatus{2, 0})) << session.output();
  EXPECT_NE(session.output().find("the environment takes"), std::string::npos) << session.output();
  EXPECT_TRUE(test::same_terminal_modes(session.settings_before(), session.settings_now()));
}

}  // namespace
