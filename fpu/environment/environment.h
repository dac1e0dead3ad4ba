// The running program's DOS environment, and environment blocks made for a child program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace fpu {

// The "NAME=value" entries of the environment block whose segment the program's PSP holds.
std::vector<std::string> program_environment(pc::Pc& pc);

// The first entry that begins with `prefix`, whole.
std::optional<std::string> find_entry(const std::vector<std::string>& environment, std::string_view prefix);

// An environment block for a child (each entry NUL-terminated, then an empty one) in a DOS memory
// block of its own, which frees itself. `segment()` is 0 when DOS had no memory for it.
class EnvironmentBlock {
 public:
  EnvironmentBlock(pc::Pc& pc, const std::vector<std::string>& entries);
  ~EnvironmentBlock();
  EnvironmentBlock(const EnvironmentBlock&) = delete;
  EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;
  uint16_t segment() const { return segment_; }

 private:
  pc::Pc& pc_;
  uint16_t segment_ = 0;
};

}  // namespace fpu
