// The geometry patterns of the 640 x 200 two-colour mode: the linearity grid, the linearity dots
// and the aspect ratio circles, white on black.
#include "evaluation.h"
#include "services/draw_macro.h"
#include "services/graphics.h"
#include "services/number_format.h"

namespace zorab17 {

namespace {

// The single-precision values of 5/12 and 4/3 kept in double precision, and the 5 per cent step
// of each key press with its reciprocal.
constexpr double START_ASPECT = 0.4166666567325592;
constexpr double START_RATIO = 1.3333333730697632;
constexpr double STEP_UP = 1.0499999523162842;
constexpr double STEP_DOWN = 0.9523809956314903;

constexpr int CENTRE_X = 320, CENTRE_Y = 100;
constexpr int FIRST_RADIUS = 10, RADIUS_STEP = 20, LAST_RADIUS = 240;

struct Circles {
  double aspect = START_ASPECT;
  double ratio = START_RATIO;
  int colour = 1;
};

void draw_circle_set(Evaluation& e, const Circles& c) {
  for (int r = FIRST_RADIUS; r <= LAST_RADIUS; r += RADIUS_STEP) {
    services::Arc arc;
    arc.x = CENTRE_X;
    arc.y = CENTRE_Y;
    arc.radius = r;
    arc.colour = c.colour;
    arc.aspect = static_cast<float>(c.aspect);
    services::circle(e.screen, arc);
  }
}

}  // namespace

void show_grid(Evaluation& e) {
  services::Screen& s = e.screen;
  s.screen(services::ScreenMode::graphics);
  s.soft_key_line(false);
  s.clear();
  services::Pen pen;
  services::draw(s, pen, "BM 0,0 NR 627");
  for (int i = 0; i < 8; ++i) services::draw(s, pen, "D 24 NR 627");
  for (int i = 0; i < 11; ++i) services::draw(s, pen, "R 57 NU 200");
  wait_any_key(e);
}

void show_dots(Evaluation& e) {
  services::Screen& s = e.screen;
  s.clear();
  s.screen(services::ScreenMode::graphics);
  for (int y = 0; y <= 200; y += 12) {
    for (int x = 0; x <= 640; x += 26) services::pset(s, x, y);
  }
  wait_any_key(e);
}

void show_circles(Evaluation& e) {
  services::Screen& s = e.screen;
  s.soft_key_line(false);
  s.screen(services::ScreenMode::graphics);
  s.clear();
  Circles c;
  for (;;) {
    c.colour = 1;
    s.locate(25, 60);
    s.print("ASPECT RATIO: ", true);
    s.print(services::format_number("#.##", static_cast<float>(c.ratio)), true);
    draw_circle_set(e, c);
    s.locate(1, 1);
    s.print("+ Increase aspect ratio", true);
    s.locate(2, 1);
    s.print("- Decrease aspect ratio", true);
    s.locate(3, 1);
    s.print("* Main menu", true);
    do {
      poll(e);
    } while (e.key != "+" && e.key != "-" && e.key != "*");
    if (e.key == "*") return;
    c.colour = 0;
    draw_circle_set(e, c);
    const double step = e.key == "+" ? STEP_UP : STEP_DOWN;
    c.aspect *= step;
    c.ratio *= step;
  }
}

}  // namespace zorab17
