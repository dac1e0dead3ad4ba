#include "platform/host_machine.h"

#include <cpuid.h>
#include <unistd.h>

#include "platform/exec/host_launcher.h"
#include "platform/frontend/stdin_keys.h"
#include "platform/frontend/terminal_frontend.h"

namespace pc {

namespace {

// The host's own answer to the BIOS's equipment question: CPUID leaf 1, EDX bit 0 (an x87 on
// the chip).
bool host_has_coprocessor() {
  constexpr unsigned CPUID_EDX_FPU = 1u << 0;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & CPUID_EDX_FPU) != 0;
}

}  // namespace

std::unique_ptr<Printer> host_printer(const std::string& setting) {
  const size_t colon = setting.find(':');
  const std::string kind = setting.substr(0, colon);
  const std::string target = setting.substr(colon + 1);
  return std::make_unique<HostPrinter>(kind == "command" ? HostPrinter::Kind::command : HostPrinter::Kind::file, target);
}

// What is in the host PC: the host's clock, its terminal or standard streams, the printer sink
// of the configuration, the real processor where it can run 16-bit code, and real processes for
// the programs it starts.
HostMachine host_machine(const PcConfig& config) {
  HostMachine host;
  Machine& m = host.machine;
  m.clock = std::make_unique<HostClock>();
  m.adapter = config.adapter;
  m.printer = host_printer(config.printer);
  m.engine = engine_for(config.engine);
  m.launcher = host_program_launcher();
  m.ems_kb = config.ems_kb;
  m.ems_pages_in_use = config.ems_pages_in_use;
  m.extended_kb = config.extended_kb;
  m.coprocessor_installed = host_has_coprocessor();

  const bool stdout_is_terminal = isatty(STDOUT_FILENO) != 0;
  const bool use_terminal = config.frontend == FrontendKind::terminal ||
                            (config.frontend == FrontendKind::automatic && stdout_is_terminal);
  if (!stdout_is_terminal) m.redirected_stdout_fd = STDOUT_FILENO;
  if (use_terminal && TerminalFrontend::usable(STDOUT_FILENO)) {
    const bool keys_from_terminal = isatty(STDIN_FILENO) != 0;
    auto terminal = std::make_unique<TerminalFrontend>(keys_from_terminal ? STDIN_FILENO : -1, STDOUT_FILENO);
    host.terminal = terminal.get();
    if (keys_from_terminal) m.keys = std::make_unique<TerminalKeys>(*terminal);
    m.frontend = std::move(terminal);
  }
  if (!m.keys) m.keys = std::make_unique<StdinKeys>(STDIN_FILENO);
  if (!m.frontend) m.frontend = std::make_unique<NoFrontend>();
  return host;
}

}  // namespace pc
