// Keys read the way the timed tests read them: through DOS function 08h, without echo, so that a
// key is shown only once the program accepts it.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace kw {

uint8_t read_key(pc::Pc& pc);  // DOS 08h: waits; Ctrl-C is the break key
bool key_waiting(pc::Pc& pc);  // DOS 0Bh
// read_key with a-z turned to A-Z.
uint8_t read_upper_key(pc::Pc& pc);

}  // namespace kw
