#include "zorabxt.h"

#include <array>
#include <string>

#include "common/console.h"
#include "common/decimal.h"
#include "common/far_string.h"
#include "common/screen.h"
#include "dos_calls.h"
#include "program_data.h"
#include "program_start.h"

namespace zorabxt {

namespace {

constexpr size_t REQUIRED_ARGUMENTS = 4;

constexpr std::array BASIC_TITLE = {
    "\n\t\t    BENCHMARK 12:  BASICA Interpreter Programs",
    "\n\t\t    ------------------------------------------\n",
    "\n\tThis test requires a BASIC, BASICA, or GWBASIC interpreter.",
    "\n\tEnter the full drive, path AND program name (i.e., BASICA or",
    "\n\tGWBASIC) of your BASIC interpreter.  If you have a PATH set up",
    "\n\tto your BASIC interpreter, you don't need to enter the drive",
    "\n\tor path.  If you don't have a BASIC interpreter, you can use",
    "\n\tCtrl-Break to return to the menu.\n\n",
};

constexpr std::array WINDOWS_TITLE = {
    "\n\t\tBENCHMARK 30: Windows Display Information and Test",
    "\n\t\t--------------------------------------------------\n",
    "\n\t\tThis test requires an installed version of Microsoft",
    "\n\t\tWindows.  The program will be loaded for you.",
    "\n\t\tLeave Windows to return to the Benchmark program.",
    "\n\t\tIf you don't have Microsoft Windows installed, you",
    "\n\t\tcan Ctrl-Break from here.",
    "\n\n",
};

pc::FarPtr in_data(const pc::Pc& pc, uint16_t offset) { return {pc.data_segment(), offset}; }

std::string home_dir(pc::Pc& pc) { return pc.memory().read_string(in_data(pc, HOME_DIR), HOME_DIR_BYTES); }

template <size_t N>
void print_lines(pc::Pc& pc, const std::array<const char*, N>& lines) {
  for (const char* line : lines) kw::dos_write(pc, line);
}

// The break handler and the normal end: no key left waiting, the drive and directory of the
// start current again.
[[noreturn]] void end_launch(pc::Pc& pc) {
  discard_keys(pc);
  select_drive(pc, static_cast<uint8_t>(home_dir(pc)[0]));
  change_directory(pc, in_data(pc, HOME_DIR));
  pc.terminate(EXIT_DONE);
}

std::string read_entry(pc::Pc& pc) {
  return pc.memory().read_string(kw::read_line(pc, in_data(pc, ENTRY_BUFFER)), ENTRY_CAPACITY);
}

void basic_test(pc::Pc& pc) {
  print_lines(pc, BASIC_TITLE);
  for (;;) {
    kw::dos_write(pc, "Drive, path, and name of BASIC Interpreter: ");
    const std::string interpreter = read_entry(pc);
    if (start_along_path(pc, interpreter, {"ZORAB12", "/S:132"}).result() == 0) break;
    kw::dos_write(pc, "\n\n\tCouldn't load BASIC Interpreter!\n\n");
  }
  end_launch(pc);
}

// home_dir, a backslash unless it ends with one, and ZORAB30.EXE.
void build_win_test_path(pc::Pc& pc) {
  const std::string home = home_dir(pc);
  const std::string path = home + (home.ends_with('\\') ? "" : "\\") + "ZORAB30.EXE";
  kw::write_far_string(pc.memory(), in_data(pc, WIN_TEST_PATH), path);
}

void windows_test(pc::Pc& pc) {
  build_win_test_path(pc);
  print_lines(pc, WINDOWS_TITLE);
  const std::string win_test_path = pc.memory().read_string(in_data(pc, WIN_TEST_PATH), WIN_TEST_PATH_BYTES);
  for (;;) {
    kw::dos_write(pc, "Drive and directory where Windows is: ");
    const pc::FarPtr entry_at = kw::read_line(pc, in_data(pc, ENTRY_BUFFER));
    const std::string entry = pc.memory().read_string(entry_at, ENTRY_CAPACITY);
    const uint8_t letter = entry.empty() ? 0 : static_cast<uint8_t>(entry[0]);
    if (!is_drive_letter(pc, letter) || !change_directory(pc, entry_at)) {
      kw::dos_printf(pc, "\n\n\t%s not found!\n\n", entry.c_str());
      continue;
    }
    select_drive(pc, letter);
    if (start_program(pc, "WIN.COM", {win_test_path}).result() == 0) break;
    kw::dos_write(pc, "\n\n\tCouldn't load WIN.COM!\n\n");
  }
  end_launch(pc);
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments& args) {
  if (args.size() < REQUIRED_ARGUMENTS) {
    kw::dos_write(pc, "Don't run this program.  Run ZORAB instead.");
    return EXIT_DONE;
  }
  set_break_handler(pc, [&pc](pc::Regs&) { end_launch(pc); });
  save_current_directory(pc, in_data(pc, HOME_DIR));
  pc.memory().write8(in_data(pc, ENTRY_BUFFER).linear(), ENTRY_CAPACITY);
  pc.memory().write8(in_data(pc, ENTRY_BUFFER).linear() + 2, 0);  // no template before the first entry
  kw::show_banner(pc, args);
  switch (kw::decimal_value(args[3])) {
    case 12: basic_test(pc); break;
    case 30: windows_test(pc); break;
    default: break;
  }
  return EXIT_DONE;
}

}  // namespace zorabxt
