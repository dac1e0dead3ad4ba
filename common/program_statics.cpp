#include "common/program_statics.h"

#include "platform/pc.h"

namespace kw {

uint32_t static_word_address(const pc::Pc& pc, uint16_t offset) {
  return pc::Memory::linear(pc.data_segment(), offset);
}

}  // namespace kw
