#include "program_heap.h"

#include "common/program_statics.h"
#include "platform/pc.h"
#include "program_data.h"

namespace zorab20 {

void heap_init(pc::Pc& pc) { pc.memory().write16(kw::static_word_address(pc, HEAP_BREAK), HEAP_BEGIN); }

uint16_t heap_alloc(pc::Pc& pc, uint16_t bytes) {
  const uint32_t at = pc.memory().read16(kw::static_word_address(pc, HEAP_BREAK));
  const uint32_t end = at + bytes;
  const uint32_t limit = pc.stack_pointer() > STACK_RESERVE ? pc.stack_pointer() - STACK_RESERVE : 0;
  if (end > limit) return 0;
  pc.memory().write16(kw::static_word_address(pc, HEAP_BREAK), static_cast<uint16_t>(end));
  return static_cast<uint16_t>(at);
}

}  // namespace zorab20
