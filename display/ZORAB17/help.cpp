// The help facility: the help menu drawn over the main menu, and its seven pages.
#include "evaluation.h"
#include "help_pages.h"

namespace zorab17 {

namespace {

void show_page(Evaluation& e, const HelpPage& page) {
  services::Screen& s = e.screen;
  s.clear();
  if (page.colour) s.color(*page.colour, 0);
  s.print(page.heading);
  for (int i = 0; i < page.blank_lines_after_heading; ++i) s.print("");
  for (size_t p = 0; p < page.paragraphs.size(); ++p) {
    if (p > 0) s.print("");
    for (const char* line : page.paragraphs[p]) s.print(line);
  }
  for (int i = 0; i < page.blank_lines_before_prompt; ++i) s.print("");
  s.print(page.prompt, !page.new_line_after_prompt);
  wait_any_key(e);
}

}  // namespace

void show_help(Evaluation& e) {
  services::Screen& s = e.screen;
  s.color(12, 0, 0);
  s.locate(1, 1);
  draw_frame(e);
  s.locate(3, 7);
  s.color(11, 0, 0);
  s.print("KESTRELWICK Display Evaluation Help Facility   ", true);
  s.color(7, 0, 0);
  s.locate(7, 42);
  s.print(std::string(26, ' '));
  s.locate(8, 42);
  s.color(2, 0, 0);
  s.print("9 -- Return to Main Menu");
  s.locate(11, 7);
  s.color(14, 0, 0);
  s.print("Choose area of help  ...         ");
  for (;;) {
    poll(e);
    if (e.key == "9") return;
    if (e.key.size() == 1 && e.key[0] >= '1' && e.key[0] <= '7') {
      show_page(e, help_pages()[static_cast<size_t>(e.key[0] - '1')]);
      return;
    }
  }
}

}  // namespace zorab17
