#include "probes.h"

#include <span>

extern "C" {
extern const uint8_t identify_probes[], identify_probes_end[], probe_statics[];
extern const uint8_t probe_cpu_generation[], probe_bus_is_8bit[], probe_is_nec[], probe_read_msw[];
extern const uint8_t probe_fpu_present[], probe_fpu_exception_ok[], probe_fpu_accuracy_ok[];
}

namespace fpu {

namespace {

constexpr uint8_t BIOS_EQUIPMENT_LIST = 0x11;
constexpr uint16_t EQUIPMENT_COPROCESSOR = 0x0002;
constexpr uint8_t DOS_FREE_MEMORY = 0x49;

uint16_t offset_in_probes(const uint8_t* label) { return static_cast<uint16_t>(label - identify_probes); }

}  // namespace

IdentificationProbes::IdentificationProbes(pc::Pc& pc)
    : pc_(pc),
      code_(pc.load_code(std::span(identify_probes, static_cast<size_t>(identify_probes_end - identify_probes)))) {
  const pc::FarPtr statics{pc.data_segment(), PROBE_STATICS_OFFSET};
  pc.memory().write_far(pc::Memory::linear(code_.segment, offset_in_probes(probe_statics)), statics);
}

IdentificationProbes::~IdentificationProbes() {
  pc::Regs r = pc_.program_regs();
  r.set_ah(DOS_FREE_MEMORY);
  r.es = code_.segment;
  pc_.interrupt(0x21, r);
}

uint16_t IdentificationProbes::run(const uint8_t* entry) {
  pc::Regs r = pc_.program_regs();
  pc_.call(code_, offset_in_probes(entry), r);
  return r.ax;
}

uint16_t IdentificationProbes::cpu_generation() { return run(probe_cpu_generation); }
uint16_t IdentificationProbes::bus_is_8bit() { return run(probe_bus_is_8bit); }
uint16_t IdentificationProbes::is_nec() { return run(probe_is_nec); }
uint16_t IdentificationProbes::read_msw() { return run(probe_read_msw); }
uint16_t IdentificationProbes::fpu_present() { return run(probe_fpu_present); }
uint16_t IdentificationProbes::fpu_exception_ok() { return run(probe_fpu_exception_ok); }
uint16_t IdentificationProbes::fpu_accuracy_ok() { return run(probe_fpu_accuracy_ok); }

uint16_t IdentificationProbes::equipment_says_fpu() {
  pc::Regs r = pc_.program_regs();
  pc_.interrupt(BIOS_EQUIPMENT_LIST, r);
  return (r.ax & EQUIPMENT_COPROCESSOR) != 0 ? 1 : 0;
}

}  // namespace fpu
