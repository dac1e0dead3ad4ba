// The record of a run's conditions: what was measured on what, so that two runs' figures are
// compared knowing what differs between them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/archive.h"

namespace runner {

// Where a run's figures come from: the host's clock, a modelled reference machine's clock, or
// the reference machines' published times.
enum class FigureSource { host, modelled, reference };

inline constexpr const char* FIGURES = "figures";
inline constexpr const char* FIGURES_HOST = "host clock";
inline constexpr const char* FIGURES_MODELLED = "modelled machine's clock";
inline constexpr const char* FIGURES_REFERENCE = "published reference times";

// The record of a run about to start on this host: the engine the programs will use (native or
// interpreter, as their configuration resolves), the machine, processor and coprocessor, the
// settings given in the PC's configuration file or environment, logical processors, frequency
// governor, virtualisation, the drive the disk tests use (`drive`, its backing found from
// `work_directory`, drive C:) with the file system, mount options and device under it, and the
// compiler and build type. `getenv` is the programs' environment. Throws std::runtime_error, the
// PC's own words, for a configuration the programs would refuse.
std::vector<std::pair<std::string, std::string>> this_run_record(const std::string& work_directory, char drive,
                                                                 const std::function<const char*(const char*)>& getenv);

// The drive letters the programs have (C: the current directory unless configured otherwise).
std::string configured_drives(const std::function<const char*(const char*)>& getenv);
// The hard disks of the fixed-disk BIOS the programs have, 1 or 2.
int configured_hard_disks(const std::function<const char*(const char*)>& getenv);

// The virtualisation the processor reports ("KVM", "Hyper-V"); "none detected" on bare metal.
std::string virtualisation();

// The file system that holds `path` (an absolute path without links, on the device numbered
// `major`:`minor`): its type, device and the options of the mount that holds it, from a mountinfo
// text ("ext4 /dev/vda1 rw,relatime"); none when no line of the device holds the path.
std::optional<std::string> file_system_of(const std::string& mountinfo, const std::string& path, unsigned major,
                                          unsigned minor);

// The value of one of the record's names; empty where it has none.
std::string record_value(const Run& run, const std::string& name);
// A run recorded before runs kept their record counts as the host's.
FigureSource figure_source(const Run& run);
std::string figure_source_words(FigureSource source);

}  // namespace runner
