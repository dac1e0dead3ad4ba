#include "common/program_heap.h"

#include "common/program_statics.h"
#include "platform/pc.h"

namespace kw {

void heap_init(pc::Pc& pc, uint16_t begin) { pc.memory().write16(static_word_address(pc, HEAP_BREAK), begin); }

uint16_t heap_alloc(pc::Pc& pc, uint16_t bytes) {
  const uint32_t at = pc.memory().read16(static_word_address(pc, HEAP_BREAK));
  const uint32_t end = at + bytes;
  const uint32_t limit = pc.stack_pointer() > STACK_RESERVE ? pc.stack_pointer() - STACK_RESERVE : 0;
  if (end > limit) return 0;
  pc.memory().write16(static_word_address(pc, HEAP_BREAK), static_cast<uint16_t>(end));
  return static_cast<uint16_t>(at);
}

}  // namespace kw
