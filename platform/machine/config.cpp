#include "platform/machine/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/printable_text.h"

extern char** environ;

namespace pc {

namespace {

constexpr const char* BLANKS = " \t\r\n\v\f";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Read from the current directory when no file is named.
constexpr const char* FOUND_CONFIG_FILE = "kestrelwick-pc.conf";

std::string trim(std::string_view s) {
  const size_t first = s.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(BLANKS) - first + 1));
}

std::string quoted(std::string_view text) { return "'" + printable_text(text) + "'"; }

ConfigError refusal(const std::string& setting, const std::string& wants, const std::string& value) {
  return ConfigError("setting '" + setting + "' " + wants + ", not " + quoted(value));
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

template <typename T>
struct Choice {
  const char* name;
  T value;
};

constexpr Choice<FrontendKind> FRONTENDS[] = {{"auto", FrontendKind::automatic},
                                              {"terminal", FrontendKind::terminal},
                                              {"window", FrontendKind::window},
                                              {"none", FrontendKind::none}};
constexpr Choice<AdapterType> ADAPTERS[] = {{"colour", AdapterType::colour}, {"monochrome", AdapterType::monochrome}};
constexpr Choice<EngineKind> ENGINES[] = {
    {"auto", EngineKind::automatic}, {"native", EngineKind::native}, {"interpreter", EngineKind::interpreter}};
constexpr Choice<CpuModel> PROCESSORS[] = {
    {"8086", CpuModel::i8086},   {"8088", CpuModel::i8088},   {"v30", CpuModel::v30},      {"v20", CpuModel::v20},
    {"80186", CpuModel::i80186}, {"80188", CpuModel::i80188}, {"80286", CpuModel::i80286}, {"80386", CpuModel::i80386}};
constexpr Choice<CoprocessorModel> COPROCESSORS[] = {{"none", CoprocessorModel::none},
                                                     {"8087", CoprocessorModel::i8087},
                                                     {"80287", CoprocessorModel::i80287},
                                                     {"80387", CoprocessorModel::i80387}};

template <typename T, size_t N>
T choice(const std::string& setting, const std::string& value, const Choice<T> (&choices)[N]) {
  std::string known;
  for (const auto& [name, v] : choices) {
    if (same_letters(value, name)) return v;
    known += known.empty() ? name : std::string(", ") + name;
  }
  throw refusal(setting, "is one of " + known, value);
}

template <typename T, size_t N>
const char* name_of(T value, const Choice<T> (&choices)[N]) {
  for (const auto& [name, v] : choices) {
    if (v == value) return name;
  }
  return "?";
}

// A whole number of at most `max`, and a multiple of `multiple` (`why` says what makes it so).
uint32_t number(const std::string& setting, const std::string& value, uint32_t max, uint32_t multiple = 1,
                const char* why = "") {
  const bool digits = !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
  const uint32_t n = digits ? static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)) : 0;
  if (!digits || n > max) throw refusal(setting, "wants a whole number up to " + std::to_string(max), value);
  if (n % multiple != 0)
    throw refusal(setting, "wants a multiple of " + std::to_string(multiple) + " (" + why + ")", value);
  return n;
}

constexpr Choice<PaperKind> PAPERS[] = {{"letter", PaperKind::letter}, {"a4", PaperKind::a4}};

struct PrinterForm {
  const char* prefix;
  PrinterBacking::Kind kind;
  const char* wants;  // what must follow the prefix
};

constexpr PrinterForm PRINTER_FORMS[] = {{"file:", PrinterBacking::Kind::file, "path"},
                                         {"device:", PrinterBacking::Kind::device, "path"},
                                         {"command:", PrinterBacking::Kind::command, "command"},
                                         {"pdf:", PrinterBacking::Kind::pdf, "path"},
                                         {"png:", PrinterBacking::Kind::png, "directory"}};

void set_printer(PcConfig& config, const std::string& setting, const std::string& value) {
  for (const auto& [prefix, kind, wants] : PRINTER_FORMS) {
    if (value.rfind(prefix, 0) != 0) continue;
    std::string target = trim(std::string_view(value).substr(std::strlen(prefix)));
    if (target.empty()) throw refusal(setting, std::string("wants a ") + wants + " after " + prefix, value);
    config.printer = PrinterBacking{kind, std::move(target)};
    return;
  }
  throw refusal(setting, "is file:PATH, device:PATH, command:COMMAND, pdf:PATH or png:DIR", value);
}

// "dir:PATH", "dir:PATH,confined", "image:PATH", "image:PATH,readonly", "device:PATH" or "none".
std::optional<DriveBacking> drive_backing(const std::string& setting, const std::string& value) {
  if (same_letters(value, "none")) return std::nullopt;
  const std::string wants = "is dir:PATH, dir:PATH,confined, image:PATH, image:PATH,readonly, device:PATH or none";
  const size_t colon = value.find(':');
  if (colon == std::string::npos) throw refusal(setting, wants, value);
  const std::string kind = value.substr(0, colon);
  std::string path = trim(std::string_view(value).substr(colon + 1));
  DriveBacking backing;
  // Takes `suffix` off the end of the path; whether it was there.
  const auto take_suffix = [&path](std::string_view suffix) {
    if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
      return false;
    path = trim(std::string_view(path).substr(0, path.size() - suffix.size()));
    return true;
  };
  if (kind == "dir") {
    backing.kind = DriveBacking::Kind::directory;
    backing.confined = take_suffix(",confined");
  } else if (kind == "image") {
    backing.kind = DriveBacking::Kind::image;
    backing.read_only = take_suffix(",readonly");
  } else if (kind == "device") {
    backing.kind = DriveBacking::Kind::device;
    backing.read_only = true;
  } else {
    throw refusal(setting, wants, value);
  }
  if (path.empty()) throw refusal(setting, "wants a path after " + kind + ":", value);
  backing.path = path;
  return backing;
}

// "auto" (the disk under the current directory), "image:PATH", "device:PATH" or "none".
std::optional<HardDiskBacking> hard_disk_backing(const std::string& setting, const std::string& value) {
  if (same_letters(value, "none")) return std::nullopt;
  if (same_letters(value, "auto")) return HardDiskBacking{};
  for (const auto& [prefix, kind] :
       {std::pair{"image:", HardDiskBacking::Kind::image}, std::pair{"device:", HardDiskBacking::Kind::device}}) {
    if (value.rfind(prefix, 0) != 0) continue;
    const std::string path = trim(std::string_view(value).substr(std::strlen(prefix)));
    if (path.empty()) throw refusal(setting, std::string("wants a path after ") + prefix, value);
    return HardDiskBacking{kind, path};
  }
  throw refusal(setting, "is auto, image:PATH, device:PATH or none", value);
}

template <int N>
void set_drive(PcConfig& c, const std::string& s, const std::string& v) {
  c.drives[N] = drive_backing(s, v);
}

template <int N>
void set_hard_disk(PcConfig& c, const std::string& s, const std::string& v) {
  c.hard_disks[N] = hard_disk_backing(s, v);
}

// DOS keeps an environment string up to its NUL; a control character has no place in a path.
void set_path(PcConfig& c, const std::string& s, const std::string& v) {
  for (const char ch : v) {
    if (static_cast<unsigned char>(ch) < 0x20) throw refusal(s, "is a DOS path list such as C:\\BIN;D:\\TOOLS", v);
  }
  c.path = v;
}

// A reference machine as it was sold: its processor with no coprocessor, 640K, no expanded
// memory, and its extended memory. Settings after it may add a coprocessor or memory.
void set_machine(PcConfig& config, const std::string& setting, const std::string& value) {
  std::string known;
  for (const ReferenceMachine& machine : reference_machines()) {
    if (same_letters(value, machine.name)) {
      config.machine = &machine;
      config.processor = machine.processor;
      config.coprocessor = CoprocessorModel::none;
      config.ems_kb = 0;
      config.extended_kb = machine.extended_kb;
      return;
    }
    known += (known.empty() ? "" : ", ") + std::string(machine.name);
  }
  throw refusal(setting, "is one of " + known, value);
}

void set_screenshot_dir(PcConfig& c, const std::string& s, const std::string& v) {
  if (v.empty()) throw refusal(s, "is a host directory", v);
  c.screenshot_dir = v;
}

// One row per setting, in the order the README lists them.
struct Setting {
  const char* name;
  void (*apply)(PcConfig& config, const std::string& setting, const std::string& value);
};

constexpr Setting SETTINGS[] = {
    {"frontend", [](PcConfig& c, const std::string& s, const std::string& v) { c.frontend = choice(s, v, FRONTENDS); }},
    {"adapter", [](PcConfig& c, const std::string& s, const std::string& v) { c.adapter = choice(s, v, ADAPTERS); }},
    {"machine", set_machine},
    {"engine", [](PcConfig& c, const std::string& s, const std::string& v) { c.engine = choice(s, v, ENGINES); }},
    {"processor",
     [](PcConfig& c, const std::string& s, const std::string& v) { c.processor = choice(s, v, PROCESSORS); }},
    {"coprocessor",
     [](PcConfig& c, const std::string& s, const std::string& v) { c.coprocessor = choice(s, v, COPROCESSORS); }},
    {"printer", set_printer},
    {"paper", [](PcConfig& c, const std::string& s, const std::string& v) { c.paper = choice(s, v, PAPERS); }},
    {"ems_kb",
     [](PcConfig& c, const std::string& s, const std::string& v) {
       c.ems_kb =
           number(s, v, EMS_MAX_PAGES * (EMS_PAGE_BYTES / 1024), EMS_PAGE_BYTES / 1024, "the board's pages are 16K");
     }},
    {"ems_pages_in_use",
     [](PcConfig& c, const std::string& s, const std::string& v) { c.ems_pages_in_use = number(s, v, EMS_MAX_PAGES); }},
    {"extended_kb", [](PcConfig& c, const std::string& s,
                       const std::string& v) { c.extended_kb = number(s, v, EXTENDED_MEMORY_MAX_KB); }},
    {"drive_a", set_drive<0>},
    {"drive_b", set_drive<1>},
    {"drive_c", set_drive<2>},
    {"drive_d", set_drive<3>},
    {"drive_e", set_drive<4>},
    {"drive_f", set_drive<5>},
    {"drive_g", set_drive<6>},
    {"drive_h", set_drive<7>},
    {"drive_i", set_drive<8>},
    {"drive_j", set_drive<9>},
    {"drive_k", set_drive<10>},
    {"drive_l", set_drive<11>},
    {"drive_m", set_drive<12>},
    {"drive_n", set_drive<13>},
    {"drive_o", set_drive<14>},
    {"drive_p", set_drive<15>},
    {"drive_q", set_drive<16>},
    {"drive_r", set_drive<17>},
    {"drive_s", set_drive<18>},
    {"drive_t", set_drive<19>},
    {"drive_u", set_drive<20>},
    {"drive_v", set_drive<21>},
    {"drive_w", set_drive<22>},
    {"drive_x", set_drive<23>},
    {"drive_y", set_drive<24>},
    {"drive_z", set_drive<25>},
    {"hard_disk_1", set_hard_disk<0>},
    {"hard_disk_2", set_hard_disk<1>},
    {"path", set_path},
    {"screenshot_dir", set_screenshot_dir},
    {"sector_file_mb",
     [](PcConfig& c, const std::string& s, const std::string& v) {
       c.sector_file.mib = number(s, v, SECTOR_FILE_MAX_MIB);
       if (c.sector_file.mib == 0)
         throw refusal(s, "wants a whole number from 1 to " + std::to_string(SECTOR_FILE_MAX_MIB), v);
     }},
};

const char* file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// The whole text of the configuration file, or none when `must_exist` is false and there is no
// file. The file is opened without blocking (a FIFO would wait for a writer) and must be a
// regular file of at most CONFIG_FILE_MAX_BYTES, however it changes while it is read.
std::optional<std::string> file_text(const std::string& path, bool must_exist) {
  const std::string name = "the configuration file " + quoted(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT && !must_exist) return std::nullopt;
    throw ConfigError("cannot open " + name + ": " + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) throw ConfigError("cannot read " + name + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw ConfigError(name + " is " + file_kind(st.st_mode) + ", not a regular file");
  const std::string too_large = name + " is larger than " + std::to_string(CONFIG_FILE_MAX_BYTES / 1024) + " KiB";
  if (static_cast<uint64_t>(st.st_size) > CONFIG_FILE_MAX_BYTES) throw ConfigError(too_large);
  std::string text(CONFIG_FILE_MAX_BYTES + 1, '\0');
  size_t length = 0;
  while (length < text.size()) {
    const ssize_t n = ::read(fd, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ConfigError("cannot read " + name + ": " + std::strerror(errno));
    if (n == 0) break;
    length += static_cast<size_t>(n);
  }
  if (length > CONFIG_FILE_MAX_BYTES) throw ConfigError(too_large);
  text.resize(length);
  return text;
}

// A file found by its place (the current directory, which anyone may have prepared) is not
// the user's own choice, so it may not name a command for the PC to run. `config` holds the line
// just read.
void refuse_found_command(const PcConfig& config, const std::string& setting, const std::string& value) {
  if (setting != "printer" || config.printer.kind != PrinterBacking::Kind::command) return;
  throw ConfigError("'printer' = " + quoted(trim(value)) +
                    " starts a command, which a configuration file found in the current directory may not do;"
                    " to allow it, name the file with KESTRELWICK_PC_CONFIG=./" +
                    std::string(FOUND_CONFIG_FILE) + " or set KESTRELWICK_PC_PRINTER");
}

// `found`: the file was found by its place, not named by the user.
void read_file(PcConfig& config, const std::string& path, bool must_exist, bool found) {
  const std::optional<std::string> text = file_text(path, must_exist);
  if (!text) return;
  std::string_view rest = *text;
  if (rest.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) rest.remove_prefix(BYTE_ORDER_MARK.size());
  for (int number = 1; !rest.empty(); ++number) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    line = line.substr(0, line.find('#'));
    if (trim(line).empty()) continue;
    const size_t eq = line.find('=');
    try {
      if (eq == std::string_view::npos) throw ConfigError("expected 'setting = value', not " + quoted(trim(line)));
      const std::string setting = trim(line.substr(0, eq));
      const std::string value(line.substr(eq + 1));
      apply_setting(config, setting, value);
      if (found) refuse_found_command(config, setting, value);
    } catch (const ConfigError& e) {
      throw ConfigError(printable_text(path) + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

constexpr std::string_view VARIABLE_PREFIX = "KESTRELWICK_PC_";
// The PC's variables that are no setting: the file's name, and the context a parent PC hands
// the suite's program it starts as its child (platform/host/child_context.h).
constexpr std::string_view OTHER_VARIABLES[] = {"KESTRELWICK_PC_CONFIG", "KESTRELWICK_PC_CHILD"};

std::string variable_for(const char* setting) {
  std::string variable(VARIABLE_PREFIX);
  for (const char* c = setting; *c; ++c) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return variable;
}

// A variable of the PC's that names no setting is a mistyped one (KESTRELWICK_PC_ENGIN): refused
// as an unknown name in the file is, rather than left to run the PC on settings the user did not
// mean. The environment's names come from `environ`; `getenv` says which of them it holds.
void refuse_unknown_variables(const std::function<const char*(const char*)>& getenv) {
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with(VARIABLE_PREFIX)) continue;
    const std::string variable(entry.substr(0, entry.find('=')));
    const char* value = getenv(variable.c_str());
    if (value == nullptr) continue;
    if (std::find(std::begin(OTHER_VARIABLES), std::end(OTHER_VARIABLES), variable) != std::end(OTHER_VARIABLES))
      continue;
    const auto is_setting = [&](const Setting& s) { return variable == variable_for(s.name); };
    if (std::any_of(std::begin(SETTINGS), std::end(SETTINGS), is_setting)) continue;
    std::string setting = variable.substr(VARIABLE_PREFIX.size());
    for (char& c : setting) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    throw ConfigError(variable + ": unknown setting " + quoted(setting) + " = " + quoted(trim(value)));
  }
}

}  // namespace

void apply_setting(PcConfig& config, const std::string& setting, const std::string& raw_value) {
  const std::string value = trim(raw_value);
  for (const Setting& s : SETTINGS) {
    if (setting != s.name) continue;
    if (value.find('\0') != std::string::npos) throw refusal(setting, "cannot hold a NUL byte", value);
    s.apply(config, setting, value);
    return;
  }
  throw ConfigError("unknown setting " + quoted(setting) + " = " + quoted(value));
}

void check_config(const PcConfig& config) {
  if (config.machine) {
    const std::string machine = "'machine' = '" + std::string(config.machine->name) + "'";
    const CpuModel cpu = config.machine->processor;
    if (config.engine == EngineKind::native) {
      throw ConfigError("settings 'engine' = 'native' and " + machine +
                        " do not go together: the machine is modelled on the interpreter");
    }
    if (config.processor != cpu) {
      throw ConfigError(machine + " has an " + name_of(cpu, PROCESSORS) + ", not 'processor' = '" +
                        name_of(config.processor.value_or(cpu), PROCESSORS) + "'");
    }
    const CoprocessorModel socket = config.coprocessor.value_or(CoprocessorModel::none);
    if (socket != CoprocessorModel::none && socket != partner_coprocessor(cpu)) {
      throw ConfigError(machine + " takes no coprocessor or an " + name_of(partner_coprocessor(cpu), COPROCESSORS) +
                        ", not 'coprocessor' = '" + name_of(socket, COPROCESSORS) + "'");
    }
  }
  if (config.engine == EngineKind::native && (config.processor || config.coprocessor)) {
    std::string models;
    if (config.processor) models = "'processor' = '" + std::string(name_of(*config.processor, PROCESSORS)) + "'";
    if (config.coprocessor) {
      if (!models.empty()) models += " and ";
      models += "'coprocessor' = '" + std::string(name_of(*config.coprocessor, COPROCESSORS)) + "'";
    }
    throw ConfigError("settings 'engine' = 'native' and " + models +
                      " do not go together: the models run on the interpreter (engine = auto or interpreter)");
  }
  const uint32_t board_pages = config.ems_kb / (EMS_PAGE_BYTES / 1024);
  if (board_pages != 0 && config.ems_pages_in_use > board_pages) {
    throw refusal("ems_pages_in_use",
                  "wants at most the board's " + std::to_string(board_pages) +
                      " pages (ems_kb = " + std::to_string(config.ems_kb) + ")",
                  std::to_string(config.ems_pages_in_use));
  }
}

namespace {

// $XDG_CACHE_HOME/kestrelwick (an absolute path only, as the XDG base directories want), else
// $HOME/.cache/kestrelwick; empty when neither is set.
std::string cache_directory(const std::function<const char*(const char*)>& getenv) {
  const char* xdg = getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/kestrelwick";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/kestrelwick";
  return {};
}

}  // namespace

PcConfig load_config(const std::function<const char*(const char*)>& getenv) {
  PcConfig config;
  config.sector_file.cache_directory = cache_directory(getenv);
  if (const char* path = getenv("KESTRELWICK_PC_CONFIG")) {
    read_file(config, path, true, false);
  } else {
    read_file(config, FOUND_CONFIG_FILE, false, true);
  }
  for (const Setting& setting : SETTINGS) {
    const std::string variable = variable_for(setting.name);
    if (const char* value = getenv(variable.c_str())) {
      try {
        apply_setting(config, setting.name, value);
      } catch (const ConfigError& e) {
        throw ConfigError(variable + ": " + e.what());
      }
    }
  }
  refuse_unknown_variables(getenv);
  check_config(config);
  return config;
}

PcConfig load_config() {
  return load_config([](const char* name) { return std::getenv(name); });
}

}  // namespace pc
