// The PC's configuration: what is in the machine, as an emulator's machine file says it.
//
// Embedded defaults need no file. A file (`KESTRELWICK_PC_CONFIG`, else ./kestrelwick-pc.conf
// when it exists) overrides them, and an environment variable per setting
// (`KESTRELWICK_PC_<SETTING>` in upper case, e.g. KESTRELWICK_PC_FRONTEND=none) overrides both.
// The file holds lines `setting = value`; `#` starts a comment.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/cpu/engines.h"
#include "platform/devices/ems_board.h"
#include "platform/devices/extended_memory.h"
#include "platform/devices/video_adapter.h"

namespace pc {

enum class FrontendKind { automatic, terminal, none };

struct PcConfig {
  FrontendKind frontend = FrontendKind::automatic;  // terminal when standard output is one
  AdapterType adapter = AdapterType::colour;
  EngineKind engine = EngineKind::automatic;        // native where it works
  std::string printer = "file:lpt1.prn";            // file:PATH, device:PATH or command:COMMAND
  uint32_t ems_kb = DEFAULT_EMS_KB;                 // 0: no expanded memory manager
  uint32_t ems_pages_in_use = 0;                    // pages other programs already hold
  uint32_t extended_kb = DEFAULT_EXTENDED_KB;       // above 1 MB; 0: none
};

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the configuration; `getenv` is the environment to read (the process's by default).
PcConfig load_config(const std::function<const char*(const char*)>& getenv);
PcConfig load_config();

// Applies one `setting = value` pair; throws ConfigError naming what is wrong.
void apply_setting(PcConfig& config, const std::string& setting, const std::string& value);

}  // namespace pc
