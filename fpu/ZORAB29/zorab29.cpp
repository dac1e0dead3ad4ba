#include "zorab29.h"

#include <optional>
#include <string>
#include <vector>

#include "common/companion.h"
#include "common/compiler.h"
#include "common/console.h"
#include "common/reference_times.h"
#include "common/result_line.h"
#include "common/screen.h"
#include "common/stopwatch.h"
#include "fpu/environment/environment.h"
#include "fpu/identify/identification.h"

namespace zorab29 {

namespace {

constexpr const char* COMPANION = "ZORAB29A.EXE";
constexpr const char* COMPANION_COUNT = "1024";
constexpr std::string_view COMSPEC_ENTRY = "COMSPEC=";
constexpr std::string_view NO87_ENTRY = "NO87=";

constexpr const char* TITLE = "\n\tZORAB29 Version 1.01: Floating Point and Math Coprocessor Test";
constexpr const char* UNDERLINE = "\n\t--------------------------------------------------------------\n\n";

const char* is_or_not(bool yes) { return yes ? "IS" : "is NOT"; }

// The processor and coprocessor lines: three, five when a coprocessor answers.
void report_identification(pc::Pc& pc, fpu::IdentificationProbes& probes, const fpu::Identification& id) {
  const std::string cpu(id.cpu_name());
  const std::string fpu(id.fpu_name());
  kw::dos_printf(pc, "\tThe microprocessor is the %s.\n", cpu.c_str());
  kw::dos_printf(pc, "\tAn %s math coprocessor %s installed.\n", fpu.c_str(), is_or_not(id.fpu_present));
  kw::dos_printf(pc, "\tAn Equipment Check call says a coprocessor %s installed.\n",
                 is_or_not(probes.equipment_says_fpu() != 0));
  if (!id.fpu_present) return;
  kw::dos_printf(pc, "\tThe %s exception interrupt %s.\n", fpu.c_str(),
                 probes.fpu_exception_ok() != 0 ? "IS properly enabled" : "is NOT enabled (a serious problem)");
  kw::dos_printf(pc, "\tAn accuracy test of the %s has %s.\n", fpu.c_str(),
                 probes.fpu_accuracy_ok() != 0 ? "PASSED" : "FAILED");
}

std::string description() {
  return "\tThe following floating point tests are written in a compiled high-level\n"
         "\tlanguage, " +
         std::string(kw::compiler_name()) +
         ".  The first test uses the math coprocessor\n"
         "\temulation library and takes about 2.5 minutes on a standard 4.77 Mhz\n"
         "\tPC.  The second test uses the math coprocessor and will be performed\n"
         "\tonly if one is present.\n\n";
}

// One run of the companion in the environment block `environment` (0: the parent's own). The
// result word is preset to the overflow value, so that a companion that ends without writing it
// shows the overflow line rather than whatever the stack held.
void time_companion(pc::Pc& pc, const pc::StackFrame& result_word, const kw::CompanionAddress& address,
                    uint16_t environment, kw::References references) {
  pc.memory().write16(result_word.linear(), kw::ELAPSED_OVERFLOW);
  if (kw::start_companion(pc, COMPANION, COMPANION_COUNT, address, environment) != 0) {
    kw::print_load_failure(pc, COMPANION);
    return;
  }
  kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, references, pc.memory().read16(result_word.linear()));
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments& args) {
  const std::optional<std::string> comspec = fpu::find_entry(fpu::program_environment(pc), COMSPEC_ENTRY);
  pc::StackFrame result_word(pc, sizeof(uint16_t));
  const kw::CompanionAddress address = kw::companion_address(result_word.address());

  kw::show_banner(pc, args);
  kw::dos_write(pc, TITLE);
  kw::dos_write(pc, UNDERLINE);
  fpu::Identification id;
  {
    fpu::IdentificationProbes probes(pc);
    id = fpu::identify(probes);
    report_identification(pc, probes, id);
  }
  kw::dos_write(pc, "\n");
  kw::dos_write(pc, description());
  kw::print_result_headers(pc, kw::STANDARD_RESULT_FORMAT);

  const std::string fpu_name(id.fpu_name());
  kw::dos_printf(pc, "\tFloating point (no %s):\t", fpu_name.c_str());
  {
    std::vector<std::string> entries{std::string(NO87_ENTRY)};
    if (comspec) entries.push_back(*comspec);
    const fpu::EnvironmentBlock environment(pc, entries);
    if (environment.segment() == 0) {
      kw::print_load_failure(pc, COMPANION);  // no memory even for the companion's environment
    } else {
      time_companion(pc, result_word, address, environment.segment(), kw::reference::FLOATING_POINT_EMULATED);
    }
  }
  if (id.fpu_present) {
    kw::dos_printf(pc, "\tFloating point (with %s):\t", fpu_name.c_str());
    time_companion(pc, result_word, address, 0, kw::reference::FLOATING_POINT_COPROCESSOR);
  }
  return 0;
}

}  // namespace zorab29
