// The PC's configuration: defaults without a file, a file over them, variables over both, and
// clear errors.
#include "platform/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace pc {
namespace {

struct Environment {
  std::map<std::string, std::string> variables;
  const char* operator()(const char* name) const {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  }
};

std::string write_file(const std::string& text) {
  const std::string path = ::testing::TempDir() + "pc_config_test.conf";
  std::ofstream(path) << text;
  return path;
}

TEST(PcConfig, WorksWithNoFileAtAll) {
  const PcConfig d = load_config(Environment{});
  EXPECT_EQ(d.frontend, FrontendKind::automatic);
  EXPECT_EQ(d.adapter, AdapterType::colour);
  EXPECT_EQ(d.engine, EngineKind::automatic);
  EXPECT_EQ(d.printer, "file:lpt1.prn");
  EXPECT_EQ(d.ems_kb, 2048u);
  EXPECT_EQ(d.extended_kb, 15360u);
}

TEST(PcConfig, TheFileOverridesTheDefaultsAndVariablesOverrideTheFile) {
  const std::string path = write_file(
      "# the laboratory's AT\n"
      "adapter = monochrome\n"
      "  printer=command:lp -o raw   # to the real printer\n"
      "extended_kb = 128\n");
  const PcConfig c = load_config(Environment{{{"KESTRELWICK_PC_CONFIG", path}, {"KESTRELWICK_PC_EXTENDED_KB", "0"}}});
  EXPECT_EQ(c.adapter, AdapterType::monochrome);
  EXPECT_EQ(c.printer, "command:lp -o raw");
  EXPECT_EQ(c.extended_kb, 0u);
  EXPECT_EQ(c.ems_kb, 2048u);
}

TEST(PcConfig, MistakesAreNamed) {
  const struct {
    std::string file;
    std::map<std::string, std::string> variables;
    std::string message;
  } cases[] = {
      {"colour = blue\n", {}, ":1: unknown setting 'colour'"},
      {"\nadapter = vga\n", {}, ":2: setting 'adapter' is one of colour, monochrome, not 'vga'"},
      {"ems_kb = lots\n", {}, "setting 'ems_kb' wants a whole number up to 32768, not 'lots'"},
      {"frontend\n", {}, ":1: expected 'setting = value'"},
      {"", {{"KESTRELWICK_PC_ENGINE", "fast"}}, "KESTRELWICK_PC_ENGINE: setting 'engine' is one of auto, native, interpreter"},
      {"", {{"KESTRELWICK_PC_PRINTER", "lpt1.prn"}}, "setting 'printer' is file:PATH, device:PATH or command:COMMAND"},
  };
  for (const auto& c : cases) {
    Environment env{c.variables};
    env.variables["KESTRELWICK_PC_CONFIG"] = write_file(c.file);
    try {
      load_config(env);
      ADD_FAILURE() << "accepted: " << c.file;
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(load_config(Environment{{{"KESTRELWICK_PC_CONFIG", "/nonexistent/pc.conf"}}}), ConfigError);
}

}  // namespace
}  // namespace pc
