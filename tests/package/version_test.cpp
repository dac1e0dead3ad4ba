// --version and --help on the suite's programs and on kestrelwick: the name, the suite's version
// and the commit of the build, or the usage, before anything else is looked at (no terminal, no
// configuration).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>

#include "kestrelwick_version.h"

namespace {

struct Output {
  std::string text;
  int status = -1;
};

// The command's standard output and exit status, its standard input empty.
Output run(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " < /dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.text.append(buffer, n);
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Version, EveryProgramAndTheRunnerPrintTheVersionAndTheBuild) {
  // A commit is hexadecimal, marked when the tree had changes; outside git it is unknown.
  EXPECT_TRUE(std::regex_match(std::string(kw_build::COMMIT), std::regex("[0-9a-f]{7,40}(-modified)?|unknown")))
      << kw_build::COMMIT;
  const std::string expected_tail =
      " " + std::string(kw_build::VERSION) + " (build " + std::string(kw_build::COMMIT) + ")\n";
  // A timed test, a companion (which refuses any other start), the window program with its own
  // frontend choice, the launcher (which refuses fewer than three arguments), the runner.
  for (const std::string name : {"zorab28", "zorab21a", "zorab17", "zorabxt", "kestrelwick"}) {
    SCOPED_TRACE(name);
    // A bad configuration would stop the program before its screen; --version comes first.
    const Output out = run("KESTRELWICK_PC_ENGINE=bogus " + std::string(KW_BIN_DIR) + "/" + name + " --version");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.text, name + expected_tail);
  }
}

// --help alone prints the usage and starts nothing: no screen, no configuration read.
TEST(Help, EveryKindOfProgramPrintsItsUsage) {
  const struct Case {
    const char* name;
    const char* usage_line;
    bool attributes_have_defaults;  // only where they may be left out
  } cases[] = {
      {"zorab28", "Usage: zorab28 [text_attr banner_attr]", true},
      {"zorabxt", "Usage: zorabxt text_attr banner_attr test", false},
      {"zorab21a", "Usage: zorab21a", false},
      {"zorab07", "Usage: zorab07", false},
      {"zorab17", "Usage: zorab17", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Output out = run("KESTRELWICK_PC_ENGINE=bogus " + std::string(KW_BIN_DIR) + "/" + c.name + " --help");
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.text.starts_with(std::string(c.usage_line) + "\n       " + c.name + " --help | --version\n"))
        << out.text;
    EXPECT_EQ(out.text.find('\x1b'), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("kestrelwick-programs(7)"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("defaults 7 and 112") != std::string::npos, c.attributes_have_defaults) << out.text;
  }
}

}  // namespace
