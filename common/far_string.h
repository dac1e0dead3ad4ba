// NUL-terminated strings written into the PC's memory (Memory::read_string reads them).
#pragma once

#include <string>
#include <string_view>

#include "platform/memory.h"

namespace kw {

// The text and a NUL.
void write_far_string(pc::Memory& memory, pc::FarPtr at, std::string_view text);

}  // namespace kw
