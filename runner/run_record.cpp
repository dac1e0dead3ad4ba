#include "runner/run_record.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_helpers/pc_facts.h"
#include "runner/machine_info.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace runner {

namespace {

// What the processor's hypervisor leaf names, and the names the record gives them.
struct Hypervisor {
  const char* signature;
  const char* name;
};
constexpr std::array<Hypervisor, 8> HYPERVISORS = {{{"KVMKVMKVM", "KVM"},
                                                    {"Microsoft Hv", "Hyper-V"},
                                                    {"VMwareVMware", "VMware"},
                                                    {"XenVMMXenVMM", "Xen"},
                                                    {"TCGTCGTCGTCG", "QEMU (emulated)"},
                                                    {" lrpepyh  vr", "Parallels"},
                                                    {"bhyve bhyve ", "bhyve"},
                                                    {"ACRNACRNACRN", "ACRN"}}};

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string governor() {
  const std::string g = first_line("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
  return g.empty() ? "not readable" : g;
}

std::string file_system_under(const std::string& directory) {
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return "unknown";
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(directory, error);
  return file_system_of(read_all("/proc/self/mountinfo"), error ? directory : real.string(), major(st.st_dev),
                        minor(st.st_dev))
      .value_or("unknown");
}

// A mount point as mountinfo writes it, with blanks, tabs, newlines and backslashes as \ooo.
std::string unescaped(const std::string& field) {
  const auto octal = [&](size_t i) { return field[i] >= '0' && field[i] <= '7'; };
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Whether `path` lies in the tree mounted at `mount_point`.
bool holds(const std::string& mount_point, const std::string& path) {
  if (mount_point == "/") return true;
  return path.starts_with(mount_point) && (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

#define KW_STRING(x) #x
#define KW_STRING_OF(x) KW_STRING(x)

}  // namespace

std::string virtualisation() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(1, a, b, c, d);
  if ((c & (1u << 31)) == 0) return "none detected";
  __cpuid(0x40000000, a, b, c, d);
  char signature[13] = {};
  std::memcpy(signature, &b, 4);
  std::memcpy(signature + 4, &c, 4);
  std::memcpy(signature + 8, &d, 4);
  for (const Hypervisor& h : HYPERVISORS) {
    if (std::strncmp(signature, h.signature, 12) == 0) return h.name;
  }
  return std::string("a hypervisor (") + signature + ")";
#else
  return read_all("/proc/cpuinfo").find("hypervisor") != std::string::npos ? "a hypervisor" : "none detected";
#endif
}

std::optional<std::string> file_system_of(const std::string& mountinfo, const std::string& path, unsigned major_number,
                                          unsigned minor_number) {
  // "36 25 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw": the device, the mount's options,
  // then after the dash the type, the source and the file system's own options.
  const std::string device = std::to_string(major_number) + ":" + std::to_string(minor_number);
  std::istringstream lines(mountinfo);
  std::optional<std::string> found;
  size_t found_depth = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id, parent, dev, root, mount_point, options;
    fields >> id >> parent >> dev >> root >> mount_point >> options;
    // One device is often mounted at several places (a bind mount, a container's files), each
    // with options of its own: the one that holds the path is the longest mount point above
    // it, and of mounts at the same point the last, which lies on top.
    mount_point = unescaped(mount_point);
    if (dev != device || !holds(mount_point, path) || (found && mount_point.size() < found_depth)) continue;
    std::string word;
    while (fields >> word && word != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    found = type + " " + source + " " + options;
    found_depth = mount_point.size();
  }
  return found;
}

std::vector<std::pair<std::string, std::string>> this_run_record(
    const std::string& work_directory, char drive, const std::function<const char*(const char*)>& getenv) {
  const host::PcFacts pc = host::pc_facts(getenv);
  std::vector<std::pair<std::string, std::string>> record;
  record.emplace_back("engine", pc.engine);
  record.emplace_back("machine", pc.machine);
  record.emplace_back(FIGURES, pc.modelled ? FIGURES_MODELLED : FIGURES_HOST);
  record.emplace_back("processor", pc.processor);
  record.emplace_back("coprocessor", pc.coprocessor);
  record.emplace_back("settings", pc.settings);
  record.emplace_back("logical processors", std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
  record.emplace_back("governor", governor());
  record.emplace_back("virtualisation", virtualisation());
  // The drive's directory, image or device, as the programs find it from their directory.
  std::string backing = work_directory;
  std::string kind = "directory";
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  for (const host::PcDrive& d : pc.drives) {
    if (d.letter != letter) continue;
    const std::filesystem::path path(d.path);
    std::filesystem::path full =
        (path.is_absolute() ? path : std::filesystem::path(work_directory) / path).lexically_normal();
    if (full.filename().empty() && full.has_relative_path()) full = full.parent_path();  // "dir/." is "dir"
    backing = full.string();
    kind = d.kind;
  }
  record.emplace_back("tested drive", std::string(1, drive) + ": " + kind + " " + backing);
  record.emplace_back("file system", file_system_under(backing));
  record.emplace_back("device", disk_under(backing));
  record.emplace_back("compiler", KW_STRING_OF(KW_COMPILER));
  record.emplace_back("build type", KW_STRING_OF(KW_BUILD_TYPE));
  return record;
}

std::string configured_drives(const std::function<const char*(const char*)>& getenv) {
  std::string letters;
  for (const host::PcDrive& d : host::pc_facts(getenv).drives) letters += d.letter;
  return letters;
}

int configured_hard_disks(const std::function<const char*(const char*)>& getenv) {
  return host::pc_facts(getenv).hard_disks;
}

std::string record_value(const Run& run, const std::string& name) {
  for (const auto& [n, value] : run.record) {
    if (n == name) return value;
  }
  return {};
}

FigureSource figure_source(const Run& run) {
  const std::string figures = record_value(run, FIGURES);
  if (figures == FIGURES_MODELLED) return FigureSource::modelled;
  if (figures == FIGURES_REFERENCE) return FigureSource::reference;
  return FigureSource::host;
}

std::string figure_source_words(FigureSource source) {
  switch (source) {
    case FigureSource::modelled: return FIGURES_MODELLED;
    case FigureSource::reference: return FIGURES_REFERENCE;
    case FigureSource::host: break;
  }
  return FIGURES_HOST;
}

}  // namespace runner
