#include "platform/config.h"

#include <cstdlib>
#include <cctype>
#include <fstream>

namespace pc {

namespace {

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

uint32_t number(const std::string& setting, const std::string& value, uint32_t max) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || n > max) {
    throw ConfigError("setting '" + setting + "' wants a whole number up to " + std::to_string(max) + ", not '" + value + "'");
  }
  return static_cast<uint32_t>(n);
}

template <typename T, size_t N>
T choice(const std::string& setting, const std::string& value, const std::pair<const char*, T> (&choices)[N]) {
  std::string known;
  for (const auto& [name, v] : choices) {
    if (value == name) return v;
    known += known.empty() ? name : std::string(", ") + name;
  }
  throw ConfigError("setting '" + setting + "' is one of " + known + ", not '" + value + "'");
}

// One row per setting, in the order the README lists them.
constexpr const char* SETTINGS[] = {"frontend", "adapter", "engine", "printer", "ems_kb", "ems_pages_in_use", "extended_kb"};

void read_file(PcConfig& config, const std::string& path, bool must_exist) {
  std::ifstream in(path);
  if (!in) {
    if (must_exist) throw ConfigError("cannot read the configuration file " + path);
    return;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    try {
      if (eq == std::string::npos) throw ConfigError("expected 'setting = value'");
      apply_setting(config, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    } catch (const ConfigError& e) {
      throw ConfigError(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

}  // namespace

void apply_setting(PcConfig& config, const std::string& setting, const std::string& value) {
  if (setting == "frontend") {
    static constexpr std::pair<const char*, FrontendKind> kinds[] = {
        {"auto", FrontendKind::automatic}, {"terminal", FrontendKind::terminal}, {"none", FrontendKind::none}};
    config.frontend = choice(setting, value, kinds);
  } else if (setting == "adapter") {
    static constexpr std::pair<const char*, AdapterType> kinds[] = {{"colour", AdapterType::colour},
                                                                    {"monochrome", AdapterType::monochrome}};
    config.adapter = choice(setting, value, kinds);
  } else if (setting == "engine") {
    static constexpr std::pair<const char*, EngineKind> kinds[] = {
        {"auto", EngineKind::automatic}, {"native", EngineKind::native}, {"interpreter", EngineKind::interpreter}};
    config.engine = choice(setting, value, kinds);
  } else if (setting == "printer") {
    if (value.rfind("file:", 0) != 0 && value.rfind("device:", 0) != 0 && value.rfind("command:", 0) != 0) {
      throw ConfigError("setting 'printer' is file:PATH, device:PATH or command:COMMAND, not '" + value + "'");
    }
    config.printer = value;
  } else if (setting == "ems_kb") {
    config.ems_kb = number(setting, value, 32768) / 16 * 16;
  } else if (setting == "ems_pages_in_use") {
    config.ems_pages_in_use = number(setting, value, 2048);
  } else if (setting == "extended_kb") {
    config.extended_kb = number(setting, value, 15360);
  } else {
    throw ConfigError("unknown setting '" + setting + "'");
  }
}

PcConfig load_config(const std::function<const char*(const char*)>& getenv) {
  PcConfig config;
  if (const char* path = getenv("KESTRELWICK_PC_CONFIG")) {
    read_file(config, path, true);
  } else {
    read_file(config, "kestrelwick-pc.conf", false);
  }
  for (const char* setting : SETTINGS) {
    std::string variable = "KESTRELWICK_PC_";
    for (const char* c = setting; *c; ++c) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (const char* value = getenv(variable.c_str())) {
      try {
        apply_setting(config, setting, value);
      } catch (const ConfigError& e) {
        throw ConfigError(variable + ": " + e.what());
      }
    }
  }
  return config;
}

PcConfig load_config() {
  return load_config([](const char* name) { return std::getenv(name); });
}

}  // namespace pc
