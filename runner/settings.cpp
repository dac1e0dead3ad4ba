#include "runner/settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace runner {

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string home_dir(const char* xdg, const char* below_home) {
  if (const char* v = std::getenv(xdg); v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + below_home;
}

}  // namespace

std::string setting(const std::string& name, const std::string& fallback) {
  std::string variable = "KESTRELWICK_";
  for (const char c : name) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* v = std::getenv(variable.c_str()); v && *v) return trimmed(v);
  std::ifstream in(home_dir("XDG_CONFIG_HOME", "/.config") + "/kestrelwick/kestrelwick.conf");
  for (std::string line; std::getline(in, line);) {
    if (const size_t hash = line.find('#'); hash != std::string::npos && name != "archive") line.erase(hash);
    const size_t eq = line.find('=');
    if (eq == std::string::npos || trimmed(line.substr(0, eq)) != name) continue;
    return trimmed(line.substr(eq + 1));
  }
  return fallback;
}

std::string archive_setting() {
  return setting("archive", home_dir("XDG_DATA_HOME", "/.local/share") + "/kestrelwick/results.db");
}

}  // namespace runner
