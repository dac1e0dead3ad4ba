// Load and execute on the host: the files of the current directory, and the child as a real
// process that writes into its parent's memory.
#include "platform/host/host_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/companion.h"
#include "common/far_string.h"
#include "platform/dos/dos_memory.h"
#include "platform/host/child_context.h"
#include "platform/host/host_program_kind.h"
#include "platform/machine/host_machine.h"
#include "platform/pc.h"
#include "platform/processor/engines.h"
#include "platform/storage/host_directory/host_directory_file_system.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace {

const std::string BIN_DIR = KW_BIN_DIR;
const std::string PROBE_DIR = KW_PROBE_DIR;

// The host PC as a program gets it, without a frontend, on the interpreter, with its suite in
// `suite_directory` (a program's own is beside it; this test's executable is not).
pc::Machine host_test_machine(const std::string& suite_directory = BIN_DIR) {
  pc::PcConfig config;
  config.frontend = pc::FrontendKind::none;
  pc::Machine m = pc::host_machine(config, std::nullopt).machine;
  m.processor = {pc::interpreter_engine()};
  m.launcher = std::make_unique<pc::HostProgramLauncher>(suite_directory);
  m.program_files = std::make_unique<pc::HostDirectoryFileSystem>(suite_directory);
  return m;
}

TEST(ChildContext, SurvivesItsVariableAndRefusesAnythingElse) {
  pc::ChildContext child;
  child.memory_fd = 7;
  child.ems_fd = 8;
  child.extended_fd = -1;
  child.clock_offset_us = -3'600'000'000;
  child.parent_psp = 0x0105;
  child.image = {0x2000, 0x2010, 0x2020, 0xFFFE};
  const pc::ChildContext back = pc::parse_child_context(pc::child_context_text(child));
  EXPECT_EQ(back.memory_fd, 7);
  EXPECT_EQ(back.ems_fd, 8);
  EXPECT_EQ(back.extended_fd, -1);
  EXPECT_EQ(back.clock_offset_us, -3'600'000'000);
  EXPECT_EQ(back.parent_psp, 0x0105);
  EXPECT_EQ(back.image.environment, 0x2000);
  EXPECT_EQ(back.image.psp, 0x2010);
  EXPECT_EQ(back.image.data_segment, 0x2020);
  EXPECT_EQ(back.image.stack_top, 0xFFFE);

  const std::string tail = " parent=0105 psp=2010 env=2000 data=2020 sp=FFFE";
  const std::vector<std::string> bad_values = {
      "",
      "fd=7",
      "fd=x ems=-1 xms=-1 clock=0" + tail,
      "fd=-1 ems=-1 xms=-1 clock=0" + tail,
      "fd=7 ems=-2 xms=-1 clock=0" + tail,
      "fd=7 ems=-1 xms=-1 clock=99999999999999999999" + tail,
      "fd=7 ems=-1 xms=-1 clock=0 parent=10105 psp=2010 env=2000 data=2020 sp=FFFE",
      "fd=7 ems=-1 xms=-1 clock=0 parent=-105 psp=2010 env=2000 data=2020 sp=FFFE",
      "fd=7 ems=-1 xms=-1 clock=0" + tail + " extra",
      "fd=7" + tail,
  };
  for (const std::string& bad : bad_values) {
    EXPECT_THROW(pc::parse_child_context(bad), pc::ChildContextError) << bad;
  }
}

TEST(HostProgramLauncher, FindsAFileOfTheNamedDirectoryWhateverItsCaseAndExtension) {
  const test::TempDir temp;
  const std::filesystem::path& dir = temp.path();
  const auto file = [&](const std::filesystem::path& name, const char* text) {
    std::ofstream(dir / name) << text;
    chmod((dir / name).c_str(), 0755);
  };
  std::filesystem::create_directories(dir / "bin" / "sub.exe");
  file("zorab21a", "#!/bin/true\n");
  file("zorab21a.cpp", "int main");
  file("Other.Exe", "#!/bin/true\n");
  file("bin/Tool.com", "#!/bin/true\n");
  file("notes.exe", "plain text");
  struct Case {
    const char* dos_name;
    const char* found;  // a file of the drive, or empty
    uint16_t error;
  };
  const Case cases[] = {
      {"ZORAB21A.EXE", "zorab21a", 0},
      {"zorab21a", "zorab21a", 0},
      {"OTHER", "Other.Exe", 0},
      {"C:\\BIN\\TOOL.COM", "bin/Tool.com", 0},
      {"BIN\\..\\..\\OTHER.EXE", "Other.Exe", 0},
      {"BIN\\SUB.EXE", "", pc::dos_error::FILE_NOT_FOUND},
      {"ZORAB21.EXE", "", pc::dos_error::FILE_NOT_FOUND},
      {"\\NONE\\TOOL.COM", "", pc::dos_error::PATH_NOT_FOUND},
      {"NOTES.EXE", "", pc::dos_error::BAD_FORMAT},
  };
  test::WorkingDirectory cwd(dir);
  pc::Pc pc(host_test_machine());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    pc::ResolvedPath path;
    ASSERT_EQ(pc::dos_resolve_path(pc, c.dos_name, path), 0);
    const pc::FoundProgram found = pc.launcher()->find(pc, path);
    EXPECT_EQ(found.error, c.error);
    EXPECT_EQ(found.program, *c.found ? std::filesystem::canonical(dir / c.found).string() : "");
  }
}

// Only an ELF file of the suite's own directory is a suite program; any other ELF file or script,
// and a link to one even there, is an outside program; anything else is no program.
TEST(HostProgramKind, OnlyTheSuitesOwnFilesShareThePcsMemory) {
  const test::TempDir temp;
  const std::filesystem::path suite = temp.path() / "suite";
  const std::filesystem::path drive = temp.path() / "drive";
  std::filesystem::create_directories(suite);
  std::filesystem::create_directories(drive);
  const std::filesystem::path elf = std::filesystem::canonical("/proc/self/exe");
  std::filesystem::copy_file(elf, suite / "zorab20");
  std::filesystem::copy_file(elf, drive / "zorab20");
  std::filesystem::create_symlink(elf, suite / "BASICA.EXE");
  std::ofstream(suite / "run.sh") << "#!/bin/sh\n";
  std::ofstream(suite / "ZORAB12") << "10 PRINT\n";
  struct Case {
    std::filesystem::path file;
    pc::HostProgramKind kind;
  };
  const Case cases[] = {
      {suite / "zorab20", pc::HostProgramKind::suite},      {drive / "zorab20", pc::HostProgramKind::outside},
      {suite / "BASICA.EXE", pc::HostProgramKind::outside}, {suite / "run.sh", pc::HostProgramKind::outside},
      {suite / "ZORAB12", pc::HostProgramKind::bad_format}, {suite / "missing", pc::HostProgramKind::bad_format},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::host_program_kind(c.file.string(), suite.string()), c.kind) << c.file;
  }
}

// The first program's environment is the host's with the PC's own PATH in place of the host's.
TEST(HostProgramStart, TheDosEnvironmentHasThePathSettingAndNeverTheHostsPath) {
  std::string home = "HOME=/home/user";
  std::string path = "PATH=/usr/bin:/bin";
  std::string other = "PATHEXT=.COM";
  char* host[] = {home.data(), path.data(), other.data(), nullptr};
  EXPECT_EQ(pc::dos_environment_of_host(host, ""), (std::vector<std::string>{home, other}));
  EXPECT_EQ(pc::dos_environment_of_host(host, "C:\\BIN;D:\\"),
            (std::vector<std::string>{home, other, "PATH=C:\\BIN;D:\\"}));
}

// The real ZORAB21A, a process of its own, writes into this process's PC memory: here with the
// parent's stack above 8000h, so the segment travels as a negative number. The current directory
// is an empty one: the companion is the one beside the suite's programs.
TEST(HostProgramLauncher, TheCompanionProcessWritesIntoTheParentsMemory) {
  const test::TempDir empty;
  test::WorkingDirectory cwd(empty.path());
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

// DOS calls with a name in the program's stack: load and execute (with no command tail) and
// open; the registers after them.
pc::Regs call_with_name(pc::Pc& pc, uint16_t ax, const std::string& name) {
  pc::StackFrame frame(pc, 160);
  const pc::FarPtr base = frame.address();
  const pc::FarPtr tail{base.segment, static_cast<uint16_t>(base.offset + 128)};
  const pc::FarPtr block{base.segment, static_cast<uint16_t>(base.offset + 132)};
  kw::write_far_string(pc.memory(), base, name);
  pc.memory().write8(tail.linear(), 0);
  pc.memory().write8(tail.linear() + 1, '\r');
  pc.memory().write16(block.linear(), 0);
  pc.memory().write_far(block.linear() + 2, tail);
  pc::Regs r = pc.program_regs();
  r.ax = ax;
  r.ds = r.es = base.segment;
  r.dx = base.offset;
  r.bx = block.offset;
  pc.interrupt(0x21, r);
  return r;
}

// The text of a file opened by name for reading, or "error N" with DOS's error code.
std::string read_by_name(pc::Pc& pc, const std::string& name, uint8_t mode = 0) {
  const pc::Regs opened = call_with_name(pc, static_cast<uint16_t>(0x3D00 | mode), name);
  if (opened.carry()) return "error " + std::to_string(opened.ax);
  pc::StackFrame buffer(pc, 64);
  pc::Regs r = pc.program_regs();
  r.ax = 0x3F00;
  r.bx = opened.ax;
  r.cx = 64;
  r.ds = buffer.address().segment;
  r.dx = buffer.address().offset;
  pc.interrupt(0x21, r);
  const std::string text(reinterpret_cast<const char*>(pc.memory().at(buffer.linear())), r.carry() ? 0 : r.ax);
  r = pc.program_regs();
  r.ax = 0x3E00;
  r.bx = opened.ax;
  pc.interrupt(0x21, r);
  return text;
}

// A name without drive or directory finds a program beside the running one before the current
// directory's, so a parent always starts its own companion, and a data file there after the
// current directory's, so the user's copy of a text comes first. A name with a drive or a
// directory, and an open for writing, stay on the drive.
TEST(ProgramFiles, ABareNameFindsProgramsBesideFirstAndDataAfterTheCurrentDirectory) {
  const test::TempDir temp;
  const std::filesystem::path suite = temp.path() / "suite";
  const std::filesystem::path drive = temp.path() / "drive";
  std::filesystem::create_directories(suite);
  std::filesystem::create_directories(drive);
  const auto file = [](const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), 0755);
  };
  file(suite / "tool", "#!/bin/sh\nexit 3\n");
  file(drive / "tool", "#!/bin/sh\nexit 4\n");
  file(drive / "other", "#!/bin/sh\nexit 5\n");
  file(suite / "TEXT.DAT", "beside");
  file(drive / "TEXT.DAT", "user's");
  file(suite / "ONLY.DAT", "only beside");
  const struct {
    const char* name;
    int exit_code;  // -1: not started
  } starts[] = {{"TOOL", 3}, {"TOOL.EXE", 3}, {"C:TOOL", 4}, {".\\TOOL", 4}, {"OTHER", 5}, {"ONLY.DAT", -1}};
  const struct {
    const char* name;
    uint8_t mode;
    const char* text;
  } opens[] = {
      {"TEXT.DAT", 0, "user's"},    {"ONLY.DAT", 0, "only beside"}, {"only.dat", 0, "only beside"},
      {"C:ONLY.DAT", 0, "error 2"}, {"\\ONLY.DAT", 0, "error 2"},   {"ONLY.DAT", 2, "error 2"},
      {"NONE.DAT", 0, "error 2"},
  };
  test::WorkingDirectory cwd(drive);
  pc::Pc pc(host_test_machine(suite.string()));
  pc.run(
      [&](pc::Pc& pc, const pc::Arguments&) {
        for (const auto& s : starts) {
          SCOPED_TRACE(s.name);
          const pc::Regs r = call_with_name(pc, 0x4B00, s.name);
          EXPECT_EQ(r.carry(), s.exit_code < 0);
          if (s.exit_code >= 0) {
            EXPECT_EQ(pc.dos().last_exit_code, s.exit_code);
          }
        }
        for (const auto& o : opens) {
          EXPECT_EQ(read_by_name(pc, o.name, o.mode), o.text) << o.name << " mode " << +o.mode;
        }
        return 0;
      },
      {"PARENT.EXE"}, {});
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

pc::Regs call(pc::Pc& pc, uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r = pc.program_regs();
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.interrupt(vector, r);
  return r;
}

bool holds(pc::Pc& pc, uint32_t linear, const std::string& text) {
  return std::memcmp(pc.memory().at(linear), text.data(), text.size()) == 0;
}

// A child process sees its parent's machine, as a DOS program does: the EMS board with the
// parent's handle, its pages and page registers, the extended memory and the clock DOS set. What
// it allocates, maps and writes stays for the parent.
TEST(HostProgramLauncher, AChildProcessSeesItsParentsBoardsAndClock) {
  constexpr uint32_t FRAME = 0xD0000;
  constexpr uint32_t PAGE = 0x4000;
  test::WorkingDirectory cwd(PROBE_DIR);
  pc::Pc pc(host_test_machine(PROBE_DIR));
  struct Outcome {
    uint16_t start_error = 0xFFFF;
    int seen = 0;
    uint16_t free_before = 0;
    uint16_t free_after = 0;
    bool child_page_in_frame = false;
    bool child_handle_page = false;
    bool child_extended = false;
  } outcome;
  pc.run(
      [&](pc::Pc& pc, const pc::Arguments&) {
        const uint16_t handle = call(pc, 0x67, 0x4300, 3).dx;
        for (const uint16_t logical : {1, 0}) {
          EXPECT_EQ(call(pc, 0x67, 0x4403, logical, 0, handle).ah(), 0);
          std::memcpy(pc.memory().at(FRAME + 3 * PAGE), "EMS FROM PARENT", 15);
        }
        std::memcpy(pc.extended_memory().at(0x1000), "XMS FROM PARENT", 15);
        EXPECT_EQ(call(pc, 0x21, 0x2D00, 0, 0x0304, 0x0500).al(), 0);  // set time 03:04:05.00
        outcome.free_before = call(pc, 0x67, 0x4200).bx;
        outcome.start_error = kw::start_companion(pc, "PROBE", std::to_string(handle), kw::companion_address({}));
        outcome.seen = call(pc, 0x21, 0x4D00).al();
        outcome.free_after = call(pc, 0x67, 0x4200).bx;
        outcome.child_page_in_frame = holds(pc, FRAME + PAGE, "EMS FROM CHILD");
        outcome.child_handle_page =
            call(pc, 0x67, 0x4402, 0, 0, handle + 1).ah() == 0 && holds(pc, FRAME + 2 * PAGE, "EMS FROM CHILD");
        outcome.child_extended = std::memcmp(pc.extended_memory().at(0x2000), "XMS FROM CHILD", 14) == 0;
        return 0;
      },
      {"PARENT.EXE"}, {});
  ASSERT_EQ(outcome.start_error, 0);
  EXPECT_EQ(outcome.seen, 0x1F) << "1 frame, 2 handle, 4 extended memory, 8 clock, 16 allocation";
  EXPECT_EQ(outcome.free_after, outcome.free_before - 2) << "the child's pages count against the same board";
  EXPECT_TRUE(outcome.child_page_in_frame) << "the page register the child wrote";
  EXPECT_TRUE(outcome.child_handle_page) << "the child's handle stays allocated with its page";
  EXPECT_TRUE(outcome.child_extended);
}

// A forged context that puts the program segment in the BIOS is refused before anything runs.
TEST(HostProgramStart, AForgedChildContextEndsWithAClearErrorAndNoHang) {
  pc::Pc pc(host_test_machine());
  pc.run(
      [&](pc::Pc& pc, const pc::Arguments&) {
        pc::ChildContext child;
        child.memory_fd = pc.memory().fd();
        child.parent_psp = pc.psp_segment();
        child.image = pc::dos_create_program(pc, {"ZORAB20.EXE"}, {});
        child.image.psp = 0xF000;
        child.image.data_segment = 0xF010;
        fcntl(child.memory_fd, F_SETFD, 0);
        setenv(pc::CHILD_CONTEXT_VARIABLE, pc::child_context_text(child).c_str(), 1);
        test::PtySession session({BIN_DIR + "/zorab20"}, 25, 80);
        unsetenv(pc::CHILD_CONTEXT_VARIABLE);
        const std::optional<test::ExitStatus> status = session.wait_exit(10000);
        EXPECT_TRUE(status.has_value()) << "still running";
        EXPECT_EQ(status.value_or(test::ExitStatus{}), (test::ExitStatus{2, 0}));
        EXPECT_NE(session.output().find("F000 is not a memory block"), std::string::npos) << session.output();
        return 0;
      },
      {"PARENT.EXE"}, {});
}

}  // namespace
