// The text legibility test: the screen filled with the letter m around a panel, in a foreground
// and a background colour that B and F step through.
#include "evaluation.h"

namespace zorab17 {

namespace {

constexpr int PANEL_TOP = 8, PANEL_BOTTOM = 17, PANEL_LEFT = 21, PANEL_RIGHT = 60;
constexpr int PANEL_INNER = PANEL_RIGHT - PANEL_LEFT - 1;
constexpr int FULL_ROWS = 7;  // rows 1 to 7 above the panel, and 18 to 24 below it
constexpr int SIDE_ROWS = PANEL_BOTTOM - PANEL_TOP + 1;
constexpr int SIDE_COLUMNS = 20;

void draw_panel(Evaluation& e) {
  services::Screen& s = e.screen;
  s.color(12, 0, 0);
  s.locate(PANEL_TOP, PANEL_LEFT);
  s.print(code(DOUBLE_TOP_LEFT) + code(DOUBLE_HORIZONTAL, PANEL_INNER) + code(DOUBLE_TOP_RIGHT));
  for (int row = PANEL_TOP + 1; row < PANEL_BOTTOM; ++row) {
    s.locate(row, PANEL_LEFT);
    s.print(code(DOUBLE_VERTICAL), true);
    s.locate(row, PANEL_RIGHT);
    s.print(code(DOUBLE_VERTICAL), true);
  }
  s.locate(PANEL_BOTTOM, PANEL_LEFT);
  s.print(code(DOUBLE_BOTTOM_LEFT) + code(DOUBLE_HORIZONTAL, PANEL_INNER) + code(DOUBLE_BOTTOM_RIGHT));
  s.locate(9, 30);
  s.color(11, 0, 0);
  s.print("TEXT LEGIBILITY TEST:");
  s.locate(14, 24);
  s.color(3, 0);
  s.print("Press B to change background color", true);
  s.locate(15, 24);
  s.color(3, 0);
  s.print("Press F to change foreground color", true);
  s.locate(16, 24);
  s.color(2, 0);
  s.print("Press R to return to main menu ...", true);
}

void refresh(Evaluation& e, int& foreground, int& background) {
  services::Screen& s = e.screen;
  if (foreground > 15) foreground = 0;
  if (background > 7) background = 0;
  s.color(7, 0);
  s.locate(11, 29);
  s.print("Foreground: " + e.color_names[static_cast<size_t>(foreground)]);
  s.locate(12, 29);
  s.print("Background: " + e.color_names[static_cast<size_t>(background)], true);
  s.locate(1, 1);
  s.color(foreground, background, 0);
  for (int i = 0; i < FULL_ROWS * 80; ++i) s.print("m", true);
  for (int row = 0; row < SIDE_ROWS; ++row) {
    for (int i = 1; i < SIDE_COLUMNS; ++i) s.print("m", true);
    s.print("m");
  }
  for (int j = 1; j <= SIDE_ROWS; ++j) {
    for (int i = 1; i <= SIDE_COLUMNS; ++i) {
      s.locate(j + PANEL_TOP - 1, i + PANEL_RIGHT);
      s.print("m", true);
    }
  }
  for (int i = 0; i < FULL_ROWS * 80; ++i) s.print("m", true);
}

}  // namespace

void show_legibility_test(Evaluation& e) {
  int foreground = 7, background = 0;
  e.screen.clear();
  draw_panel(e);
  refresh(e, foreground, background);
  for (;;) {
    poll(e);
    if (e.key == "b" || e.key == "B") {
      ++background;
      refresh(e, foreground, background);
    } else if (e.key == "f" || e.key == "F") {
      ++foreground;
      refresh(e, foreground, background);
    } else if (e.key == "r" || e.key == "R") {
      return;
    }
  }
}

}  // namespace zorab17
