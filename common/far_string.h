// NUL-terminated strings in the PC's memory.
#pragma once

#include <string>
#include <string_view>

#include "platform/memory.h"

namespace kw {

// The text at `at` up to its NUL (at most to the end of the segment).
std::string read_far_string(const pc::Memory& memory, pc::FarPtr at);
// The text and a NUL.
void write_far_string(pc::Memory& memory, pc::FarPtr at, std::string_view text);

}  // namespace kw
