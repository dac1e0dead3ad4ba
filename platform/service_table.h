// The PC's own services behind the interrupt vectors, one row per vector: what answers an INT n
// whose vector still points at its stub in the BIOS segment. Adding a service is a file under
// bios/ or dos/ and one row in service_table.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/processor/regs.h"

namespace pc {

class Pc;

using ServiceHandler = void (*)(Pc&, Regs&);

struct Service {
  uint8_t vector;
  std::string_view name;
  ServiceHandler handler;
};

// The service of each vector; null for a vector the PC does not serve (its stub's IRET returns
// at once, as an empty BIOS vector does). A table rather than a function, so that every INT n
// reaches its service with one load.
extern const std::array<ServiceHandler, 256> SERVICE_OF_VECTOR;

inline ServiceHandler service_for(uint8_t vector) { return SERVICE_OF_VECTOR[vector]; }

}  // namespace pc
