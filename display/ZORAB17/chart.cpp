// The resolution chart: a frame on the screen's edge, a quarter circle and a fan of converging
// lines in each corner, concentric arcs above and below the centre, and the four fans again as
// wedges from the centre.
#include <array>
#include <string>

#include "evaluation.h"
#include "services/draw_macro.h"
#include "services/graphics.h"

namespace zorab17 {

namespace {

// 3.141593 in single precision, one step above the float nearest to pi.
constexpr float CHART_PI = 3.141593f;
constexpr int CENTRE_X = 320, CENTRE_Y = 100;
constexpr int CORNER_RADIUS = 200;
constexpr int LAST_ARC_RADIUS = 260;

struct Point {
  int x, y;
};
using Fan = std::array<Point, 19>;

// The end points of each corner's fan, in drawing order. They lie on the corner circles or a
// pixel or two inside them, and are not exact mirrors of one another.
constexpr Fan UPPER_LEFT = {{{0, 83},
                             {17, 82},
                             {35, 82},
                             {52, 81},
                             {68, 78},
                             {85, 75},
                             {100, 72},
                             {115, 68},
                             {129, 64},
                             {141, 59},
                             {153, 53},
                             {164, 48},
                             {173, 41},
                             {182, 35},
                             {188, 28},
                             {193, 21},
                             {197, 14},
                             {199, 7},
                             {199, 0}}};
constexpr Fan LOWER_LEFT = {{{0, 117},
                             {17, 118},
                             {35, 118},
                             {52, 119},
                             {68, 122},
                             {85, 125},
                             {100, 128},
                             {115, 132},
                             {129, 136},
                             {141, 141},
                             {153, 147},
                             {164, 152},
                             {173, 159},
                             {181, 165},
                             {188, 172},
                             {193, 179},
                             {197, 186},
                             {199, 192},
                             {199, 199}}};
constexpr Fan UPPER_RIGHT = {{{639, 83},
                              {622, 82},
                              {604, 82},
                              {587, 81},
                              {571, 78},
                              {554, 75},
                              {539, 72},
                              {524, 68},
                              {510, 64},
                              {498, 59},
                              {486, 53},
                              {477, 47},
                              {466, 41},
                              {457, 35},
                              {451, 28},
                              {446, 21},
                              {442, 14},
                              {440, 7},
                              {440, 0}}};
constexpr Fan LOWER_RIGHT = {{{639, 117},
                              {622, 118},
                              {604, 118},
                              {587, 119},
                              {571, 122},
                              {554, 125},
                              {539, 128},
                              {524, 132},
                              {510, 136},
                              {498, 141},
                              {486, 147},
                              {477, 152},
                              {466, 159},
                              {457, 165},
                              {451, 172},
                              {446, 179},
                              {442, 186},
                              {440, 192},
                              {440, 199}}};

// Lines from the pen to each point of the fan; the pen stays where it is.
void draw_fan(services::Screen& s, services::Pen& pen, const Fan& fan) {
  for (const Point& p : fan) services::draw(s, pen, "nm " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void draw_arcs(services::Screen& s, int first, int step, float start, float end) {
  for (int r = first; r <= LAST_ARC_RADIUS; r += step) {
    services::Arc arc;
    arc.x = CENTRE_X;
    arc.y = CENTRE_Y;
    arc.radius = r;
    arc.start = start;
    arc.end = end;
    services::circle(s, arc);
  }
}

}  // namespace

void show_resolution_chart(Evaluation& e) {
  services::Screen& s = e.screen;
  s.screen(services::ScreenMode::graphics);
  s.clear();
  services::Pen pen;
  for (const char* macro : {"bm 0,0", "m 0,199", "m 639,199", "m 639,0", "m 0,0"}) services::draw(s, pen, macro);
  for (const Point corner : {Point{0, 0}, Point{0, 199}, Point{639, 199}, Point{639, 0}}) {
    services::Arc arc;
    arc.x = corner.x;
    arc.y = corner.y;
    arc.radius = CORNER_RADIUS;
    services::circle(s, arc);
  }
  draw_arcs(s, 5, 5, CHART_PI * 0.34375f, CHART_PI * 0.65625f);
  draw_arcs(s, 5, 10, CHART_PI * 1.34375f, CHART_PI * 1.65625f);
  services::draw(s, pen, "bm 0,0");
  draw_fan(s, pen, UPPER_LEFT);
  services::draw(s, pen, "bm 0,199");
  draw_fan(s, pen, LOWER_LEFT);
  services::draw(s, pen, "bm 639,0");
  draw_fan(s, pen, UPPER_RIGHT);
  services::draw(s, pen, "bm 639,199");
  draw_fan(s, pen, LOWER_RIGHT);
  services::draw(s, pen, "bm 320,100");
  s.locate(13, 3);
  s.print("Kestrelwick Graphics", true);
  s.locate(13, 58);
  s.print("Resolution Test Chart", true);
  for (const Fan* fan : {&UPPER_LEFT, &LOWER_LEFT, &UPPER_RIGHT, &LOWER_RIGHT}) draw_fan(s, pen, *fan);
  wait_any_key(e);
}

}  // namespace zorab17
