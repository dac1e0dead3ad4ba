#include "zorab10.h"

#include <string>

#include "front_end.h"
#include "services/number_format.h"
#include "services/printer.h"
#include "services/screen.h"

namespace zorab10 {

namespace {

using printer_tests::TestIdentity;
using services::PrinterChannel;
using services::Screen;

constexpr char FORM_FEED = 12;
constexpr int HEADER_LINE_FEEDS = 5;
constexpr int TABLE_LINE_FEEDS = 2;
constexpr int HEADING_INDENT = 25;

// The printer and the screen side by side: each table item goes to both, the printer at its
// default width of 80, where an item that does not fit the rest of the line starts the next.
struct Output {
  PrinterChannel& printer;
  Screen& screen;

  void item(const std::string& text) {
    printer.print(text, true);
    screen.print(text, true);
  }
  void line_end() {
    printer.print("");
    screen.print("");
  }
  // Line feeds, then a line end. On the screen a line feed moves to the start of the next row.
  void line_feeds(int count) {
    printer.print(std::string(static_cast<size_t>(count), '\n'));
    for (int k = 0; k <= count; ++k) screen.new_line();
  }
};

// Codes 32 to 127 (pass 0) or 160 to 255 (pass 1): the column numbers, the rule on a line of its
// own, and six rows of 16, each row labelled with its first code.
void print_table(Output& out, int pass) {
  out.printer.print(std::string(HEADING_INDENT, ' ') + (pass == 0 ? "Low Order Characters" : "High Order Characters"));
  out.printer.print("   ", true);
  out.screen.color(14, 1);
  out.screen.print("   ", true);
  for (int column = 0; column < TABLE_COLUMNS; ++column)
    out.item(services::format_number("+###", static_cast<float>(column)));
  const std::string rule(TABLE_WIDTH, '=');
  out.printer.print(rule, true);
  out.screen.color(11, 1);
  out.screen.print(rule, true);
  for (int code = 128 * pass + 32; code <= 128 * pass + 127; ++code) {
    out.screen.color(14, 1);
    if (code % TABLE_COLUMNS == 0) {
      out.line_end();
      out.item(services::format_number("###", static_cast<float>(code)));
    }
    const std::string cell = "   " + std::string(1, static_cast<char>(code));
    out.printer.print(cell, true);
    out.screen.color(13, 1);
    out.screen.print(cell, true);
  }
  out.line_feeds(TABLE_LINE_FEEDS);
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments&) {
  Screen screen(pc);
  PrinterChannel printer(pc);
  printer_tests::show_title_screen(screen, "      PRINT CHARACTORS       ", "      BENCHMARK TEST #10      ",
                                   printer_tests::CardColours::black);
  const std::string title =
      printer_tests::prepare_test_screen(screen, "Kestrelwick: Quillmarch '86 IBM-PC Character Set Program");
  const TestIdentity identity = printer_tests::ask_identity(screen, "Please specify printer tag number: ");
  printer_tests::print_header(printer, title, identity, true);
  printer.print(std::string(HEADER_LINE_FEEDS, '\n'));
  Output out{printer, screen};
  for (int pass = 0; pass <= 1; ++pass) print_table(out, pass);
  printer.print(std::string(1, FORM_FEED));
  screen.print("");
  printer_tests::restore_bottom_lines(screen, title, printer_tests::BottomLines::rows_24_and_25);
  return EXIT_DONE;
}

}  // namespace zorab10
