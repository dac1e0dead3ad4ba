#include "zorab29a.h"

#include <string>

#include "common/companion.h"
#include "common/console.h"
#include "common/program_statics.h"
#include "fpu/environment/environment.h"

namespace zorab29a {

namespace {

// The presence test of the identification: the control and status words after FNINIT.
bool coprocessor_present(pc::Pc& pc) {
  fpu::IdentificationProbes probes(pc);
  return probes.fpu_present() != 0;
}

}  // namespace

ModeChoice choose_floating_point_mode(bool coprocessor_present, const std::vector<std::string>& environment) {
  if (!coprocessor_present) return {fpu::FloatingPointMode::software, std::nullopt};
  const std::optional<std::string> entry = fpu::find_entry(environment, NO87_ENTRY);
  if (!entry) return {fpu::FloatingPointMode::coprocessor, std::nullopt};
  const size_t text = entry->find_first_not_of(' ', NO87_ENTRY.size());
  if (text == std::string::npos) return {fpu::FloatingPointMode::software, std::nullopt};
  return {fpu::FloatingPointMode::software, entry->substr(text)};
}

fpu::WorkloadCells workload_cells(pc::Pc& pc) {
  const auto cell = [&](unsigned index) {
    return reinterpret_cast<volatile uint64_t*>(
        pc.memory().at(kw::static_word_address(pc, static_cast<uint16_t>(WORKLOAD_CELLS_OFFSET + 8 * index))));
  };
  return fpu::WorkloadCells{cell(0), cell(1), cell(2), cell(3)};
}

int run(pc::Pc& pc, const pc::Arguments& args) {
  const ModeChoice choice = choose_floating_point_mode(coprocessor_present(pc), fpu::program_environment(pc));
  if (choice.message) kw::dos_write(pc, *choice.message + "\n");  // with CR LF
  if (!kw::check_launch_token(pc, args, REFUSAL)) return EXIT_REFUSED;
  const fpu::WorkloadCells cells = workload_cells(pc);
  // The math functions' errors are reported as a C library reports them, silently; the
  // hyperbolic sine's range error of every pass goes nowhere else.
  fpu::MathErrors errors;
  kw::time_passes_for_parent(pc, args, [&](int16_t count) { fpu::run_passes(choice.mode, cells, count, errors); });
  return EXIT_TIMED;
}

}  // namespace zorab29a
