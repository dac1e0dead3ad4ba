#include "zorab07.h"

#include <string>
#include <vector>

#include "front_end.h"
#include "services/clock.h"
#include "services/failure.h"
#include "services/keyboard.h"
#include "services/number_format.h"
#include "services/printer.h"
#include "services/screen.h"
#include "services/strings.h"
#include "services/text_file.h"

namespace zorab07 {

namespace {

using printer_tests::CommandSequence;
using printer_tests::TestIdentity;
using services::PrinterChannel;
using services::Screen;

constexpr char FORM_FEED = 12;
constexpr char BELL = 7;
constexpr const char* RATE_FORMAT = "######.####";
constexpr int SEPARATOR_ASTERISKS = 60;

struct Text {
  std::vector<std::string> lines;  // text_lines 1 to line_count
  float char_count = 0;            // every line's length but the last's
  float page_count = 0;            // lines holding a form feed
};

bool ends_page(const std::string& line) { return line.find(FORM_FEED) != std::string::npos; }

// The lines of the data file to its end. An empty file is one empty line. A file longer than the
// text table is refused whole, so that a report never covers part of a text.
Text load_text(Screen& screen) {
  services::TextFile file(screen.pc(), DATA_FILE);
  screen.locate(1, 1);
  screen.color(14, 1);
  screen.print("Loading Data . . . ", true);
  Text text;
  text.lines.emplace_back();
  while (!file.at_end()) {
    text.lines.back() = file.read_line();
    if (ends_page(text.lines.back())) text.page_count += 1;
    if (!file.at_end()) {
      if (static_cast<int>(text.lines.size()) == MAX_TEXT_LINES)
        services::end_program(screen.pc(), std::string(DATA_FILE) + " has more than 256 lines");
      text.char_count += static_cast<float>(text.lines.back().size());
      text.lines.emplace_back();
    }
  }
  file.close();
  screen.print("Done!");
  screen.color(7, 1);
  return text;
}

// "Y" or "N", asked until one of them is given.
std::string ask_yes_no(Screen& screen, std::string_view prompt) {
  for (;;) {
    const std::string reply = services::input_line(screen, prompt);
    const std::string answer = printer_tests::normalise_answer(reply);
    if (answer == "Y" || answer == "N") return answer;
  }
}

void wait_for_key(Screen& screen) {
  while (services::poll_key(screen).empty()) {
  }
}

std::string separator(int copy) {
  return std::string(SEPARATOR_ASTERISKS, '*') + "[ COPY: " + services::number_item(static_cast<float>(copy)) + " ]";
}

// The text once, or ten times with a separator after every page but the copy's last line; the
// clock is set to midnight just before the first line goes out.
void print_text(pc::Pc& pc, PrinterChannel& printer, const Text& text, const std::string& codes, int copies) {
  services::set_time(pc, 0, 0, 0);
  for (int copy = 1; copy <= copies; ++copy) {
    for (size_t k = 0; k < text.lines.size(); ++k) {
      printer.print(codes + text.lines[k]);
      if (copies > 1 && k + 1 < text.lines.size() && ends_page(text.lines[k])) printer.print(separator(copy));
    }
  }
}

void print_rate(PrinterChannel& printer, float rate, std::string_view per, float count, std::string_view of) {
  printer.print("     " + services::format_number(RATE_FORMAT, rate) + std::string(per), true);
  printer.print(count, true);
  printer.print(of);
}

void print_report(pc::Pc& pc, PrinterChannel& printer, const std::string& title, const TestIdentity& identity,
                  const CommandSequence& feature, const Text& text, int copies, const std::string& stop_time) {
  const float char_count = text.char_count * static_cast<float>(copies);
  const float line_count = static_cast<float>(text.lines.size()) * static_cast<float>(copies);
  const float page_count = text.page_count * static_cast<float>(copies);
  const float minutes = services::val(pc, services::mid(stop_time, 4, 2));
  const float seconds = services::val(pc, services::mid(stop_time, 7, 2));
  const float elapsed_seconds = minutes * 60 + seconds;
  const float elapsed_minutes = seconds / 60 + minutes;

  printer.print("");
  printer.print(title);
  printer.print("");
  printer_tests::print_identity_lines(printer, identity, printer_tests::IdentityLabels::report);
  printer.print("             Special feature: [" + feature.description + "]");
  printer.print("      Special feature string: " + feature.shown);
  printer.print("");
  printer.print("      ***  Performance Statistics  ***");
  printer.print("");
  printer.print("     Elapsed time was ", true);
  printer.print(elapsed_seconds, true);
  printer.print("seconds.");
  printer.print("");
  // The clock counts whole seconds: a run that ended within the first has no rates to give.
  if (elapsed_seconds == 0) {
    printer.print("     The run took less than a second: too short to give rates.");
    return;
  }
  print_rate(printer, char_count / elapsed_seconds, " Characters Per Second for", char_count, " characters.");
  printer.print("");
  print_rate(printer, line_count / elapsed_minutes, " Lines Per Minute for", line_count, " lines of text.");
  printer.print("");
  print_rate(printer, page_count / elapsed_minutes, " Pages Per Minute for", page_count, " pages of text.");
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments&) {
  Screen screen(pc);
  PrinterChannel printer(pc);
  printer_tests::show_title_screen(screen, "        PRINT SPEED          ", "      BENCHMARK TEST #7      ",
                                   printer_tests::CardColours::blue);
  const std::string title = printer_tests::prepare_test_screen(screen, "Kestrelwick: Quillmarch '86 Speed Test");
  const Text text = load_text(screen);
  const TestIdentity identity = printer_tests::ask_identity(screen, "Please specify printer tag number: ");

  const bool laser = ask_yes_no(screen, "Is this a Laser Printer? (Y/N) ") == "Y";
  screen.print("");
  bool buffered = false;
  if (!laser) {
    buffered = ask_yes_no(screen, "Is the printer buffered? (Y/N) ") == "Y";
    screen.print("");
  }
  const CommandSequence feature = printer_tests::enter_command_sequence(screen, true);
  const bool operator_stops_clock = laser || buffered;
  if (operator_stops_clock) {
    for (const std::string_view line : {"", "The computer will start the clock. The printer's horn",
                                        "will sound when it is done printing. When it does, press",
                                        "any key on the PC's keyboard. This will stop the clock.", ""})
      screen.print(line);
  }
  const int copies = laser ? LASER_COPIES : 1;

  printer.set_width(services::PRINTER_NO_BREAK);
  printer.print(feature.codes, true);
  screen.print("");
  screen.print("Insert paper and press [\x11\xD9] key to begin test . . .", true);
  services::input_line(screen, "");
  screen.print("");
  screen.print(". . . Running!");
  screen.print("");

  print_text(pc, printer, text, feature.codes, copies);
  printer.print(std::string(1, BELL));
  if (operator_stops_clock) {
    screen.print("");
    screen.print("Remember . . . press a key to stop the clock . . . ", true);
    wait_for_key(screen);
    printer.print(std::string(1, FORM_FEED));
  }
  const std::string stop_time = services::time_text(pc);
  screen.print("Stopped!");
  screen.print("");

  print_report(pc, printer, title, identity, feature, text, copies, stop_time);
  printer.print(std::string(1, FORM_FEED));
  printer_tests::restore_bottom_lines(screen, title, printer_tests::BottomLines::rows_24_and_25);
  return EXIT_DONE;
}

}  // namespace zorab07
