// The identification routines: the 16-bit probes of probes.S, run by the PC's processor (the
// real one on the host, a model on the virtual PC), and the BIOS's equipment check.
//
// Each routine runs once and leaves the interrupt vectors as it found them. The probes' static
// words live in PROBE_STATICS_BYTES of the program's data segment from PROBE_STATICS_OFFSET.
#pragma once

#include <cstdint>

#include "common/program_statics.h"
#include "platform/pc.h"

namespace fpu {

inline constexpr uint16_t PROBE_STATICS_OFFSET = kw::PROGRAM_STATICS_BEGIN;
inline constexpr uint16_t PROBE_STATICS_BYTES = 0x10;

class IdentificationProbes {
 public:
  // Loads the probes into a memory block of the running program; the destructor frees it.
  explicit IdentificationProbes(pc::Pc& pc);
  ~IdentificationProbes();
  IdentificationProbes(const IdentificationProbes&) = delete;
  IdentificationProbes& operator=(const IdentificationProbes&) = delete;

  uint16_t cpu_generation();      // 0 the 8086 class, 1 the 80186 class, 2 the 80286, 3 the 80386
  uint16_t bus_is_8bit();         // 1 with a four-byte prefetch queue; generations 0 and 1 only
  uint16_t is_nec();              // 1 for the NEC parts; generation 0 only
  uint16_t read_msw();            // the machine status word; generation 3 only
  uint16_t fpu_present();         // 1 if a coprocessor answers
  uint16_t equipment_says_fpu();  // bit 1 of the BIOS equipment list (INT 11h)
  uint16_t fpu_exception_ok();    // non-zero if the exception interrupt came before the watchdog
  uint16_t fpu_accuracy_ok();     // 1 if F2XM1, FPATAN and FYL2X gave the exact results

 private:
  uint16_t run(const uint8_t* entry);

  pc::Pc& pc_;
  pc::CodeSegment code_;
};

}  // namespace fpu
