#include "platform/host/host_main.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "kestrelwick_version.h"

#include "platform/file_size_limit.h"
#include "platform/frontend/terminal/terminal_frontend.h"
#include "platform/frontend/window/window_frontend.h"
#include "platform/host/child_context.h"
#include "platform/host/host_launcher.h"
#include "platform/host_signals.h"
#include "platform/machine/config.h"
#include "platform/machine/host_machine.h"

extern char** environ;

namespace pc {

namespace {
constexpr int PRINTER_FAILED_EXIT_STATUS = 3;  // 1 is the services' own failure, 2 the PC's

std::string file_name(const char* path) {
  std::string name = path;
  if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

// The program's name as DOS shows it: the file name of argv[0] in capitals.
std::string program_name(const char* argv0) {
  std::string name = file_name(argv0);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Making a disk's stand-in sector file takes seconds, once; the run says so below its screen.
void print_setup_notes(Pc& pc, const char* argv0) {
  for (uint8_t n = 0; n < DRIVE_LETTERS; ++n) {
    if (const DriveFileSystem* drive = pc.drive(n)) {
      if (const std::string note = drive->setup_note(); !note.empty())
        std::fprintf(stderr, "%s: %s\n", argv0, note.c_str());
    }
  }
  for (uint8_t i = 0; i < HARD_DISKS; ++i) {
    if (const HardDisk* disk = pc.hard_disk(i)) {
      if (const std::string note = disk->setup_note(); !note.empty())
        std::fprintf(stderr, "%s: %s\n", argv0, note.c_str());
    }
  }
}

constexpr size_t HELP_WIDTH = 79;
constexpr std::string_view ATTRIBUTES_NOTE =
    "text_attr and banner_attr are the BIOS colour attributes of the screen body and the banner";
constexpr std::string_view ATTRIBUTE_DEFAULTS = " (defaults 7 and 112)";
constexpr std::string_view MANUAL_NOTE = "The PC and its settings: kestrelwick-programs(7).";

// The words of `text` in lines of at most HELP_WIDTH characters.
std::string wrapped(std::string_view text) {
  std::string out;
  size_t line_length = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line_length > 0 && line_length + 1 + word.size() > HELP_WIDTH) {
      out += '\n';
      line_length = 0;
    } else if (line_length > 0) {
      out += ' ';
      ++line_length;
    }
    out += word;
    line_length += word.size();
  }
  return out + '\n';
}

}  // namespace

std::string usage_text(std::string_view program_name, const ProgramUsage& usage) {
  const std::string name(program_name);
  std::string text = "Usage: " + name;
  if (!usage.arguments.empty()) text += " " + std::string(usage.arguments);
  text += "\n       " + name + " --help | --version\n";
  if (!usage.purpose.empty()) text += wrapped(usage.purpose);
  // The defaults are named only where the attributes may be left out ("[text_attr ...").
  if (const size_t at = usage.arguments.find("text_attr"); at != std::string_view::npos) {
    const bool optional = at > 0 && usage.arguments[at - 1] == '[';
    text += wrapped(std::string(ATTRIBUTES_NOTE) + std::string(optional ? ATTRIBUTE_DEFAULTS : "") + ".");
  }
  text += MANUAL_NOTE;
  return text + '\n';
}

int host_main(int argc, char** argv, const ProgramMain& program, const ProgramUsage& usage,
              FrontendKind automatic_frontend) {
  // Answered before the PC is built, so that neither a configuration nor a terminal is needed;
  // a child is always started with its launch token, never with these.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts(kw_build::version_line(file_name(argv[0])).c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage_text(file_name(argv[0]), usage).c_str(), stdout);
    return 0;
  }
  report_file_size_limit_as_error();
  try {
    PcConfig config = load_config();
    if (config.frontend == FrontendKind::automatic && automatic_frontend == FrontendKind::window &&
        window_display_available())
      config.frontend = FrontendKind::window;
    const std::optional<ChildContext> child = child_context_from_environment();
    std::unique_ptr<ResultsChannel> results = results_channel_from_environment(program_name(argv[0]));
    std::optional<HeldHostSignals> held_signals(std::in_place);
    HostMachine host = host_machine(config, child);
    host.machine.results = std::move(results);
    TerminalFrontend* terminal = host.terminal;
    Pc pc(std::move(host.machine));
    // A child keeps the signals' default actions: its parent holds the terminal and ends it.
    if (!child) install_host_signal_handlers(terminal);
    held_signals.reset();
    const Arguments args(argv, argv + argc);
    if (child) return run_child(pc, *child, program, args);
    set_program_takes_break(true);
    int status = pc.run(program, args, dos_environment_of_host(environ, config.path));
    set_program_takes_break(false);
    // A program that a signal asked to end ended through its break handler; the process ends
    // as one ended by the signal.
    if (const int signal = host_ending_signal(); signal != 0) status = 128 + signal;
    print_setup_notes(pc, argv[0]);
    // A printer that failed says why below the screen the program left, never over it, and a
    // run whose printout did not all reach the sink never ends as a success.
    if (const std::string error = pc.printer().finish(); !error.empty()) {
      std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
      if (status == 0) return PRINTER_FAILED_EXIT_STATUS;
    }
    if (pc.results() != nullptr && !pc.results()->error().empty())
      std::fprintf(stderr, "%s: %s\n", argv[0], pc.results()->error().c_str());
    return status;
  } catch (const ConfigError& e) {
    std::fprintf(stderr, "%s: PC configuration: %s\n", argv[0], e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 2;
  }
}

}  // namespace pc
