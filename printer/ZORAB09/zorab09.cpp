#include "zorab09.h"

#include <string>

#include "front_end.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/screen.h"

namespace zorab09 {

namespace {

using printer_tests::CommandSequence;
using printer_tests::TestIdentity;
using services::PrinterChannel;
using services::Screen;

constexpr char FORM_FEED = 12;

// The codes stand inside the lines with nothing between them and the text, so the printer
// switches in the middle of the first line and at the start of the third.
void print_block(PrinterChannel& printer, const CommandSequence& enable, const std::string& disable_codes) {
  const std::string& name = enable.description;
  printer.print("");
  printer.print("Before Feature . . . " + enable.codes + "After '" + name +
                "' feature was enabled, Code = " + enable.shown);
  printer.print("Full line with '" + name + "' feature enabled.");
  printer.print(disable_codes + "'" + name + "' is now disabled.");
}

// One feature tried: its codes entered and its blocks printed. An empty enable entry is tried
// too, as "None", and has no disable entry.
void try_feature(Screen& screen, PrinterChannel& printer) {
  screen.print("");
  screen.color(10, 1);
  screen.print("Enter Command Sequence to Enable Feature(s):");
  screen.color(7, 1);
  const CommandSequence enable = printer_tests::enter_command_sequence(screen, true, printer_tests::EditorStyle::setup);
  std::string disable_codes;
  if (!enable.codes.empty()) {
    screen.color(12, 1);
    screen.print("Enter Command Sequence to Disable '" + enable.description + "':");
    screen.color(7, 1);
    disable_codes = printer_tests::enter_command_sequence(screen, false, printer_tests::EditorStyle::setup).codes;
  }
  for (int block = 1; block <= BLOCKS_PER_TRY; ++block) print_block(printer, enable, disable_codes);
}

// "Y" or "N", asked until one of them is given; an empty reply is asked again.
bool try_more(Screen& screen) {
  for (;;) {
    screen.print("");
    const std::string answer =
        printer_tests::normalise_answer(services::input_line(screen, "Do you want to try more features? "));
    if (answer == "Y" || answer == "N") return answer == "Y";
  }
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments&) {
  Screen screen(pc);
  PrinterChannel printer(pc);
  printer_tests::show_title_screen(screen, "        PRINT SETUP          ", "      BENCHMARK TEST #9      ",
                                   printer_tests::CardColours::black);
  const std::string title =
      printer_tests::prepare_test_screen(screen, "Kestrelwick: Quillmarch '86 Feature Setup Program");
  const TestIdentity identity = printer_tests::ask_identity(screen, "Please specify printer tag number: ");
  printer.set_width(services::PRINTER_NO_BREAK);
  printer_tests::print_header(printer, title, identity, true);
  do {
    try_feature(screen, printer);
  } while (try_more(screen));
  screen.print("");
  printer_tests::restore_bottom_lines(screen, title, printer_tests::BottomLines::rows_24_and_25);
  printer.print(std::string(1, FORM_FEED));
  return EXIT_DONE;
}

}  // namespace zorab09
