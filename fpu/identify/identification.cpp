#include "identification.h"

namespace fpu {

Identification identify(IdentificationProbes& probes) {
  Identification id;
  id.generation = probes.cpu_generation();
  if (id.generation < 2) id.bus_8bit = probes.bus_is_8bit();
  if (id.generation < 1) id.nec = probes.is_nec();
  id.fpu_present = probes.fpu_present() != 0;
  id.fpu_index = id.generation;
  if (id.generation == 3 && id.fpu_present && (probes.read_msw() & MSW_EXTENSION_TYPE) == 0) id.fpu_index = 2;
  return id;
}

}  // namespace fpu
