// The colour bars and the grey bars: sixteen bars of five blocks in 40-column text, the normal
// colours in rows 1 to 12 and the intensified ones in rows 13 to 24, the title on row 25.
#include "evaluation.h"

namespace zorab17 {

namespace {

constexpr int BAR_ROWS = 12;
constexpr int BAR_BLOCKS = 5;

struct Bars {
  bool burst;
  int lower_first, lower_step;  // the order of the intensified colours
  const char* title;
  bool grey_title;  // light grey instead of the last bar's colour
};

void show_bars(Evaluation& e, const Bars& bars) {
  services::Screen& s = e.screen;
  s.screen(services::ScreenMode::text, bars.burst);
  s.width(40);
  s.clear();
  s.soft_key_line(false);
  for (int row = 0; row < BAR_ROWS; ++row) {
    for (int c = 0; c < 8; ++c) {
      s.color(c, 0, 0);
      s.print(code(FULL_BLOCK, BAR_BLOCKS), true);
    }
  }
  for (int row = 0; row < BAR_ROWS; ++row) {
    for (int i = 0; i < 8; ++i) {
      s.color(bars.lower_first + i * bars.lower_step, 0, 0);
      s.print(code(FULL_BLOCK, BAR_BLOCKS), true);
    }
  }
  if (bars.grey_title) s.color(7, 0);
  s.locate(25, 1);
  s.print(bars.title, true);
  wait_any_key(e);
}

}  // namespace

void show_colour_bars(Evaluation& e) { show_bars(e, {true, 8, 1, "  KESTRELWICK FULL COLOR SPECTRUM TEST", false}); }

void show_grey_bars(Evaluation& e) { show_bars(e, {false, 15, -1, " GREY SCALE TEST FOR COMPOSITE MONITORS", true}); }

}  // namespace zorab17
