// The PC's configuration: what is in the machine, as an emulator's machine file says it.
//
// Embedded defaults need no file. A file (`KESTRELWICK_PC_CONFIG`, else ./kestrelwick-pc.conf
// when it exists) overrides them, and an environment variable per setting
// (`KESTRELWICK_PC_<SETTING>` in upper case, e.g. KESTRELWICK_PC_FRONTEND=none) overrides both;
// a variable of that form that names no setting is refused, as an unknown name in the file is.
// The file holds lines `setting = value`; `#` starts a comment. It must be a regular file of at
// most CONFIG_FILE_MAX_BYTES, and a UTF-8 byte-order mark before its first line is skipped.
// Values are trimmed of blanks alike in the file and the environment, and names of choices
// (`none`, `80286`, ...) are taken in any case. Every refusal names the setting and the value.
// A file found in the current directory rather than named may not set `printer = command:`,
// which would run whatever whoever prepared the directory wrote there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/devices/ems_board.h"
#include "platform/devices/extended_memory.h"
#include "platform/devices/video_adapter.h"
#include "platform/frontend/frontend_kind.h"
#include "platform/machine/reference_machines.h"
#include "platform/page_printer/paper.h"
#include "platform/processor/engines.h"
#include "platform/storage/drives/drive_backing.h"
#include "platform/storage/host_directory/sector_file_settings.h"

namespace pc {

// A configuration is a few dozen lines; anything larger is not one (a log, a disk image).
inline constexpr size_t CONFIG_FILE_MAX_BYTES = 64 * 1024;

// What stands behind the printer port LPT1: a host sink (a file appended to, a device, a
// command's standard input) or the PC's own printer (a PDF, a directory of PNGs).
struct PrinterBacking {
  enum class Kind { file, device, command, pdf, png };
  Kind kind = Kind::file;
  std::string target = "lpt1.prn";  // the path, the command or the directory
  friend bool operator==(const PrinterBacking&, const PrinterBacking&) = default;
};

struct PcConfig {
  FrontendKind frontend = FrontendKind::automatic;  // the program's choice: a window or the terminal
  AdapterType adapter = AdapterType::colour;
  EngineKind engine = EngineKind::automatic;    // native where it works
  std::optional<CpuModel> processor;            // a model on the interpreter; none: the host's
  std::optional<CoprocessorModel> coprocessor;  // a model on the interpreter; none: the host's
  const ReferenceMachine* machine = nullptr;    // a reference machine with cycle timing; null: the host
  PrinterBacking printer;                       // file:PATH, device:PATH, command:COMMAND, pdf:PATH or png:DIR
  PaperKind paper = PaperKind::letter;          // the sheets of the PC's own printer (pdf:, png:)
  uint32_t ems_kb = DEFAULT_EMS_KB;             // 0: no expanded memory manager
  uint32_t ems_pages_in_use = 0;                // pages other programs already hold
  uint32_t extended_kb = DEFAULT_EXTENDED_KB;   // above 1 MB; 0: none
  // Drives A: to Z:; none: no such drive. C: is the current directory.
  std::array<std::optional<DriveBacking>, DRIVE_LETTERS> drives = [] {
    std::array<std::optional<DriveBacking>, DRIVE_LETTERS> d;
    d[DRIVE_C] = DriveBacking{DriveBacking::Kind::directory, ".", false};
    return d;
  }();
  // The PATH of the DOS environment, in DOS form ("C:\BIN;D:\TOOLS"); empty: none. The host's
  // PATH never reaches a DOS program.
  std::string path;
  // Hard disks 1 and 2 (BIOS drives 80h, 81h); none: not installed. The first is the disk that
  // holds the current directory.
  std::array<std::optional<HardDiskBacking>, HARD_DISKS> hard_disks = {HardDiskBacking{}, std::nullopt};
  // Where F12 writes the screen as a PNG: a host directory.
  std::string screenshot_dir = ".";
  SectorFileSettings sector_file;
};

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the configuration; `getenv` is the environment to read (the process's by default). The
// variables checked for a mistyped name are those of `environ` that `getenv` also gives.
PcConfig load_config(const std::function<const char*(const char*)>& getenv);
PcConfig load_config();

// Applies one `setting = value` pair (the value trimmed); throws ConfigError naming what is wrong.
void apply_setting(PcConfig& config, const std::string& setting, const std::string& value);

// Refuses settings that do not go together (a model with the native engine, more expanded-memory
// pages in use than the board holds); load_config calls it when every setting is read.
void check_config(const PcConfig& config);

}  // namespace pc
