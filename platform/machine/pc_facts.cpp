// The PC's answer to host_helpers/pc_facts.h: its configuration as the programs resolve it.
#include "host_helpers/pc_facts.h"

#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/machine/config.h"
#include "platform/processor/native/native_engine.h"

extern char** environ;

namespace host {

namespace {

constexpr std::array<const char*, 8> PROCESSOR_NAMES = {"8086",  "8088",  "v30",   "v20",
                                                        "80186", "80188", "80286", "80386"};
constexpr std::array<const char*, 4> COPROCESSOR_NAMES = {"none", "8087", "80287", "80387"};

std::string engine_used(const pc::PcConfig& config) {
  const bool modelled = config.machine || config.processor || config.coprocessor;
  if (modelled || config.engine == pc::EngineKind::interpreter) return "interpreter";
  if (config.engine == pc::EngineKind::native) return "native";
  return pc::NativeEngine::available() ? "native" : "interpreter (the native engine cannot run here)";
}

std::string machine_name(const pc::PcConfig& config) {
  if (!config.machine) return "host";
  return std::string(config.machine->name) + " (" + std::string(config.machine->label) + ", modelled)";
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The settings the PC's configuration gives, from the environment and the file, as the programs
// read them: "engine=interpreter (environment)".
std::string given_settings(const std::function<const char*(const char*)>& getenv) {
  std::string given;
  const auto add = [&](const std::string& text) { given += (given.empty() ? "" : ", ") + text; };
  const char* named = getenv("KESTRELWICK_PC_CONFIG");
  const std::string file = named && *named ? named : "kestrelwick-pc.conf";
  std::istringstream lines(file_text(file));
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const auto trim = [](std::string t) {
      t.erase(0, t.find_first_not_of(" \t\r"));
      t.erase(t.find_last_not_of(" \t\r") + 1);
      return t;
    };
    add(trim(line.substr(0, eq)) + "=" + trim(line.substr(eq + 1)) + " (" + file + ")");
  }
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    constexpr std::string_view PREFIX = "KESTRELWICK_PC_";
    if (entry.rfind(PREFIX, 0) != 0 || entry.rfind("KESTRELWICK_PC_CONFIG=", 0) == 0) continue;
    const size_t eq = entry.find('=');
    std::string name = entry.substr(PREFIX.size(), eq - PREFIX.size());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (getenv(entry.substr(0, eq).c_str()) != nullptr) add(name + "=" + entry.substr(eq + 1) + " (environment)");
  }
  return given.empty() ? "none: every default" : given;
}

const char* kind_name(pc::DriveBacking::Kind kind) {
  switch (kind) {
    case pc::DriveBacking::Kind::directory: return "directory";
    case pc::DriveBacking::Kind::image: return "image";
    case pc::DriveBacking::Kind::device: break;
  }
  return "device";
}

}  // namespace

PcFacts pc_facts(const std::function<const char*(const char*)>& getenv) {
  const pc::PcConfig config = pc::load_config(getenv);
  PcFacts facts;
  facts.engine = engine_used(config);
  facts.machine = machine_name(config);
  facts.modelled = config.machine != nullptr;
  facts.settings = given_settings(getenv);
  facts.processor = config.processor ? PROCESSOR_NAMES.at(static_cast<size_t>(*config.processor)) : "the host's";
  facts.coprocessor =
      config.coprocessor ? COPROCESSOR_NAMES.at(static_cast<size_t>(*config.coprocessor)) : "the host's";
  for (int d = 0; d < pc::DRIVE_LETTERS; ++d) {
    if (const auto& backing = config.drives[static_cast<size_t>(d)])
      facts.drives.push_back(PcDrive{static_cast<char>('A' + d), kind_name(backing->kind), backing->path});
  }
  for (const auto& disk : config.hard_disks) facts.hard_disks += disk.has_value();
  return facts;
}

}  // namespace host
