// The PC's configuration: defaults without a file, a file over them, variables over both, and
// refusals that say which setting and which value.
#include "platform/machine/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/host/child_context.h"
#include "platform/printable_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace pc {
namespace {

struct Environment {
  std::map<std::string, std::string> variables;
  const char* operator()(const char* name) const {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  }
};

std::string write_file(const test::TempDir& dir, const std::string& text, const std::string& name = "pc.conf") {
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The configuration from `text` in a file of its own, with the variables beside it.
PcConfig load_from(const std::string& text, std::map<std::string, std::string> variables = {}) {
  const test::TempDir dir;
  variables["KESTRELWICK_PC_CONFIG"] = write_file(dir, text);
  return load_config(Environment{variables});
}

// What load_config refuses with, or "" when it accepts.
std::string refusal(const std::function<PcConfig()>& load) {
  try {
    load();
  } catch (const ConfigError& e) {
    return e.what();
  }
  return "";
}

TEST(PcConfig, WorksWithNoFileAtAll) {
  const test::TempDir empty;
  const test::WorkingDirectory cwd(empty.path());  // no kestrelwick-pc.conf here
  const PcConfig d = load_config(Environment{});
  EXPECT_EQ(d.frontend, FrontendKind::automatic);
  EXPECT_EQ(d.adapter, AdapterType::colour);
  EXPECT_EQ(d.engine, EngineKind::automatic);
  EXPECT_EQ(d.processor, std::nullopt);
  EXPECT_EQ(d.coprocessor, std::nullopt);
  EXPECT_EQ(d.printer, (PrinterBacking{PrinterBacking::Kind::file, "lpt1.prn"}));
  EXPECT_EQ(d.ems_kb, 2048u);
  EXPECT_EQ(d.extended_kb, 15360u);
}

TEST(PcConfig, TheFileOverridesTheDefaultsAndVariablesOverrideTheFile) {
  const PcConfig c = load_from(
      "# the laboratory's AT\n"
      "adapter = monochrome\n"
      "  printer=command:lp -o raw   # to the real printer\n"
      "extended_kb = 128\n",
      {{"KESTRELWICK_PC_EXTENDED_KB", "0"}});
  EXPECT_EQ(c.adapter, AdapterType::monochrome);
  EXPECT_EQ(c.printer, (PrinterBacking{PrinterBacking::Kind::command, "lp -o raw"}));
  EXPECT_EQ(c.extended_kb, 0u);
  EXPECT_EQ(c.ems_kb, 2048u);
}

// Blanks around a value go alike from the file and the environment, a byte-order mark and
// Windows line ends are no part of a setting, and choices are names in any case.
TEST(PcConfig, ValuesAreReadAlikeFromTheFileAndTheEnvironment) {
  const struct {
    const char* what;
    std::string file;
    std::map<std::string, std::string> variables;
    std::function<void(const PcConfig&)> check;
  } cases[] = {
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "adapter = monochrome\n",
       {},
       [](const PcConfig& c) { EXPECT_EQ(c.adapter, AdapterType::monochrome); }},
      {"Windows line ends",
       "adapter = monochrome\r\nems_kb = 64\r\n",
       {},
       [](const PcConfig& c) { EXPECT_EQ(c.ems_kb, 64u); }},
      {"blanks in the file", "ems_kb =\t 64 \n", {}, [](const PcConfig& c) { EXPECT_EQ(c.ems_kb, 64u); }},
      {"blanks in a variable",
       "",
       {{"KESTRELWICK_PC_ENGINE", " native\t"}, {"KESTRELWICK_PC_EMS_KB", " 64"}},
       [](const PcConfig& c) {
         EXPECT_EQ(c.engine, EngineKind::native);
         EXPECT_EQ(c.ems_kb, 64u);
       }},
      {"a model in any case",
       "processor = V20\n",
       {{"KESTRELWICK_PC_COPROCESSOR", "None"}},
       [](const PcConfig& c) {
         EXPECT_EQ(c.processor, CpuModel::v20);
         EXPECT_EQ(c.coprocessor, CoprocessorModel::none);
       }},
      {"the printer's path trimmed",
       "printer = file:  out.prn\n",
       {},
       [](const PcConfig& c) {
         EXPECT_EQ(c.printer, (PrinterBacking{PrinterBacking::Kind::file, "out.prn"}));
       }},
      {"drives and hard disks",
       "drive_a = image: a.img ,readonly\ndrive_c = none\nhard_disk_1 = none\ndrive_e = dir:/srv/e ,confined\n",
       {{"KESTRELWICK_PC_DRIVE_D", "dir:/srv/d"}, {"KESTRELWICK_PC_HARD_DISK_2", "image:hd.img"}},
       [](const PcConfig& c) {
         EXPECT_EQ(c.drives[0], (DriveBacking{DriveBacking::Kind::image, "a.img", true}));
         EXPECT_FALSE(c.drives[2]);
         EXPECT_EQ(c.drives[3], (DriveBacking{DriveBacking::Kind::directory, "/srv/d", false}));
         EXPECT_EQ(c.drives[4], (DriveBacking{DriveBacking::Kind::directory, "/srv/e", false, true}));
         EXPECT_FALSE(c.hard_disks[0]);
         EXPECT_EQ(c.hard_disks[1], (HardDiskBacking{HardDiskBacking::Kind::image, "hd.img"}));
       }},
      {"the defaults: C: the current directory, hard disk 1 the disk under it",
       "",
       {},
       [](const PcConfig& c) {
         EXPECT_EQ(c.drives[2], (DriveBacking{DriveBacking::Kind::directory, ".", false}));
         EXPECT_EQ(c.hard_disks[0], HardDiskBacking{});
         EXPECT_FALSE(c.hard_disks[1]);
       }},
      {"pages in use filling the board",
       "ems_kb = 64\nems_pages_in_use = 4\n",
       {},
       [](const PcConfig& c) { EXPECT_EQ(c.ems_pages_in_use, 4u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(load_from(c.file, c.variables));
  }
}

TEST(PcConfig, ARefusalNamesTheSettingAndTheValue) {
  const struct {
    std::string file;
    std::map<std::string, std::string> variables;
    std::string message;
  } cases[] = {
      {"colour = blue\n", {}, ":1: unknown setting 'colour' = 'blue'"},
      {"\nadapter = vga\n", {}, ":2: setting 'adapter' is one of colour, monochrome, not 'vga'"},
      {"frontend\n", {}, ":1: expected 'setting = value', not 'frontend'"},
      {"",
       {{"KESTRELWICK_PC_ENGINE", "fast"}},
       "KESTRELWICK_PC_ENGINE: setting 'engine' is one of auto, native, interpreter"},
      {"",
       {{"KESTRELWICK_PC_PRINTER", "lpt1.prn"}},
       "setting 'printer' is file:PATH, device:PATH, command:COMMAND, pdf:PATH or png:DIR"},
      {"printer = device: \n", {}, "setting 'printer' wants a path after device:, not 'device:'"},
      {"ems_kb = lots\n", {}, "setting 'ems_kb' wants a whole number up to 32768, not 'lots'"},
      {"ems_kb = -16\n", {}, "setting 'ems_kb' wants a whole number up to 32768, not '-16'"},
      {"ems_kb = 32784\n", {}, "setting 'ems_kb' wants a whole number up to 32768, not '32784'"},
      {"ems_kb = 15\n", {}, "setting 'ems_kb' wants a multiple of 16 (the board's pages are 16K), not '15'"},
      {"extended_kb = 15361\n", {}, "setting 'extended_kb' wants a whole number up to 15360, not '15361'"},
      {"ems_kb = 64\nems_pages_in_use = 5\n",
       {},
       "setting 'ems_pages_in_use' wants at most the board's 4 pages (ems_kb = 64), not '5'"},
      // Bytes that would cut the message short or act on the terminal are shown escaped.
      {std::string("printer = file:a\0b\n", 19),
       {},
       ":1: setting 'printer' cannot hold a NUL byte, not 'file:a\\x00b'"},
      {"adapter = \x1b[2Jmono\n", {}, "setting 'adapter' is one of colour, monochrome, not '\\x1B[2Jmono'"},
      {"processor = 80486\n",
       {},
       "setting 'processor' is one of 8086, 8088, v30, v20, 80186, 80188, 80286, 80386, not '80486'"},
      {"coprocessor = 80187\n", {}, "setting 'coprocessor' is one of none, 8087, 80287, 80387, not '80187'"},
      {"drive_a = a.img\n",
       {},
       "setting 'drive_a' is dir:PATH, dir:PATH,confined, image:PATH, image:PATH,readonly, device:PATH or none"},
      {"drive_b = image: \n", {}, "setting 'drive_b' wants a path after image:, not 'image:'"},
      {"hard_disk_1 = dir:/\n", {}, "setting 'hard_disk_1' is auto, image:PATH, device:PATH or none, not 'dir:/'"},
      {"engine = native\nprocessor = 8088\n",
       {},
       "settings 'engine' = 'native' and 'processor' = '8088' do not go together"},
      {"engine = native\n",
       {{"KESTRELWICK_PC_COPROCESSOR", "80287"}},
       "settings 'engine' = 'native' and 'coprocessor' = '80287' do not go together"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal([&] { return load_from(c.file, c.variables); });
    EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message << "\nwanted: " << c.message;
  }
}

// The file is read whole, without waiting on it, and only when it is a regular file of at most
// 64 KiB; the file in the current directory is no exception.
TEST(PcConfig, OnlyARegularFileOfBoundedSizeIsAConfiguration) {
  const test::TempDir dir;
  const std::string fifo = dir.file("fifo.conf");
  mkfifo(fifo.c_str(), 0600);
  std::filesystem::create_directory(dir.path() / "directory.conf");
  const std::string comments(CONFIG_FILE_MAX_BYTES - 1, '#');
  const struct {
    std::string path;
    std::string message;  // "": accepted
  } cases[] = {
      {dir.file("directory.conf"), "directory.conf' is a directory, not a regular file"},
      {fifo, "fifo.conf' is a FIFO, not a regular file"},
      {"/dev/zero", "the configuration file '/dev/zero' is a character device, not a regular file"},
      {write_file(dir, comments + "\n", "64k.conf"), ""},
      {write_file(dir, comments + "\n\n", "64k-and-1.conf"), "64k-and-1.conf' is larger than 64 KiB"},
      {dir.file("missing.conf"), "cannot open the configuration file '" + dir.file("missing.conf") + "'"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal([&] { return load_config(Environment{{{"KESTRELWICK_PC_CONFIG", c.path}}}); });
    if (c.message.empty()) {
      EXPECT_EQ(message, "") << c.path;
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message << "\nwanted: " << c.message;
    }
  }
  std::filesystem::create_directory(dir.path() / "kestrelwick-pc.conf");
  const test::WorkingDirectory cwd(dir.path());
  EXPECT_NE(refusal([] { return load_config(Environment{}); }).find("is a directory"), std::string::npos);
}

// A file found in the current directory may name every printer but a command; the same line
// from a file the user named, or from the environment, is taken.
TEST(PcConfig, OnlyANamedFileOrTheEnvironmentStartsAPrinterCommand) {
  const test::TempDir dir;
  write_file(dir, "adapter = monochrome\n printer = command:touch pwned\n", "kestrelwick-pc.conf");
  const test::WorkingDirectory cwd(dir.path());
  const std::string message = refusal([] { return load_config(Environment{}); });
  EXPECT_NE(message.find("kestrelwick-pc.conf:2: 'printer' = 'command:touch pwned' starts a command"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("KESTRELWICK_PC_CONFIG=./kestrelwick-pc.conf or set KESTRELWICK_PC_PRINTER"),
            std::string::npos)
      << message;
  EXPECT_EQ(load_config(Environment{{{"KESTRELWICK_PC_CONFIG", "./kestrelwick-pc.conf"}}}).printer,
            (PrinterBacking{PrinterBacking::Kind::command, "touch pwned"}));
  EXPECT_EQ(load_config(
                Environment{{{"KESTRELWICK_PC_CONFIG", write_file(dir, "")}, {"KESTRELWICK_PC_PRINTER", "command:lp"}}})
                .printer,
            (PrinterBacking{PrinterBacking::Kind::command, "lp"}));
  write_file(dir, "printer = file:out.prn\n", "kestrelwick-pc.conf");
  EXPECT_EQ(load_config(Environment{}).printer, (PrinterBacking{PrinterBacking::Kind::file, "out.prn"}));
}

// A variable of the PC's that names no setting is a mistyped one, refused as the file's unknown
// names are; the PC's own variables that are no setting pass. Only the process's environment
// lists its names, so each variable is put there for the test as well as into the one read.
TEST(PcConfig, AVariableThatNamesNoSettingIsRefused) {
  struct ProcessVariable {
    std::string name;
    ProcessVariable(std::string n, const std::string& value) : name(std::move(n)) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    ~ProcessVariable() { unsetenv(name.c_str()); }
  };
  const struct {
    std::string variable;
    std::string value;
    std::string message;  // "": accepted
  } cases[] = {
      {"KESTRELWICK_PC_ENGIN", "native", "KESTRELWICK_PC_ENGIN: unknown setting 'engin' = 'native'"},
      {"KESTRELWICK_PC_DRIVE_D1", " dir:/tmp ", "KESTRELWICK_PC_DRIVE_D1: unknown setting 'drive_d1' = 'dir:/tmp'"},
      {"KESTRELWICK_PC_", "x", "KESTRELWICK_PC_: unknown setting '' = 'x'"},
      {"KESTRELWICK_PC_ENGINE", "interpreter", ""},
      {CHILD_CONTEXT_VARIABLE, "3,4,5", ""},
  };
  for (const auto& c : cases) {
    const ProcessVariable set(c.variable, c.value);
    EXPECT_EQ(refusal([&] { return load_from("", {{c.variable, c.value}}); }), c.message) << c.variable;
  }
  // A name the process has but the environment being read does not is none of its business.
  const ProcessVariable elsewhere("KESTRELWICK_PC_ENGIN", "native");
  EXPECT_EQ(refusal([] { return load_from(""); }), "");
}

// What a message shows of outside bytes: text as it is, anything that would cut it short or act
// on a terminal as \xNN.
TEST(PrintableText, ShowsTextAsItIsAndEveryOtherByteEscaped) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"lpt1.prn -o raw", "lpt1.prn -o raw"},
      {"C:\\DOS", "C:\\\\DOS"},                                  // a backslash doubled, so \x41 stays unambiguous
      {"j\xC3\xB6rg \xE2\x82\xAC", "j\xC3\xB6rg \xE2\x82\xAC"},  // UTF-8 letters and signs
      {std::string("a\0b\tc\x7F", 6), "a\\x00b\\x09c\\x7F"},
      {"\xC2\x9B[2J", "\\xC2\\x9B[2J"},     // a C1 control in UTF-8: CSI on some terminals
      {"\xC0\xAF", "\\xC0\\xAF"},           // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xE2\x82", "\\xE2\\x82"},           // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(printable_text(c.bytes), c.shown);
}

}  // namespace
}  // namespace pc
