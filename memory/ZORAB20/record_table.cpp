#include "record_table.h"

#include "common/random.h"
#include "platform/memory.h"

namespace zorab20 {

void fill_record_table(pc::Memory& memory, uint32_t table) {
  kw::RandomGenerator random(RECORD_SEED);
  for (uint32_t k = 0; k < ACCESS_COUNT; ++k) memory.write16(table + 2 * k, random.draw() & (RECORD_COUNT - 1));
}

}  // namespace zorab20
