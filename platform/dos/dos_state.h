// What DOS itself remembers between calls. Memory blocks are not here: their chain of memory
// control blocks lives in the PC's memory, where a child program sees the same chain.
#pragma once

#include <cstdint>

namespace pc {

struct DosState {
  uint16_t current_psp = 0;
  uint16_t console_column = 0;  // DOS's own count, for its tab stops every eight columns
  uint8_t last_exit_code = 0;   // of the last child, for function 4Dh
  uint8_t last_exit_type = 0;   // 0 normal, 1 break, 2 critical error, 3 resident
  uint8_t pending_scan = 0;     // an extended key's scan code, for the read after its 0
};

}  // namespace pc
