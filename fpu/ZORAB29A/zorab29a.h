// The companion of the floating-point test: started by ZORAB29 with the launch token, it times
// 1024 passes of the floating-point workload, on the coprocessor or in software as its
// environment says, and writes the elapsed hundredths into ZORAB29's result word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fpu/identify/probes.h"
#include "fpu/workload/workload_paths.h"
#include "platform/pc.h"

namespace zorab29a {

inline constexpr std::string_view REFUSAL = "Don't run this program.  Run ZORAB or ZORAB29 instead.";

// An environment entry beginning with this forces the software emulation.
inline constexpr std::string_view NO87_ENTRY = "NO87=";

// Exit codes: nobody looks at them, but a person running it by hand can.
inline constexpr int EXIT_TIMED = 0;
inline constexpr int EXIT_REFUSED = 1;

// The workload's X, Y, Z and result in the companion's data segment, after the probes' statics.
inline constexpr uint16_t WORKLOAD_CELLS_OFFSET = fpu::PROBE_STATICS_OFFSET + fpu::PROBE_STATICS_BYTES;

struct ModeChoice {
  fpu::FloatingPointMode mode;
  std::optional<std::string> message;  // for the console before the run
};

// The coprocessor when one is present and no environment entry begins with "NO87="; otherwise
// the emulation. Such an entry's text after the equals sign and its blanks, if any, is the
// message. Without a coprocessor the environment is not looked at.
ModeChoice choose_floating_point_mode(bool coprocessor_present, const std::vector<std::string>& environment);

fpu::WorkloadCells workload_cells(pc::Pc& pc);

int run(pc::Pc& pc, const pc::Arguments& args);

}  // namespace zorab29a
