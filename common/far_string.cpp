/*
 * Copies text bytewise to a far address and ends it with a NUL.
 */
#include "common/far_string.h"

namespace kw {

void write_far_string(pc::Memory& memory, pc::FarPtr at, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The offset wraps within the segment: FFFFh is followed by 0000h.
    memory.write8(pc::Memory::linear(at.segment, static_cast<uint16_t>(at.offset + i)), static_cast<uint8_t>(text[i]));
  }
  memory.write8(pc::Memory::linear(at.segment, static_cast<uint16_t>(at.offset + text.size())), 0);
}

}  // namespace kw
