#include "services/graphics.h"

#include <cmath>
#include <cstdlib>

#include "platform/pc.h"
#include "services/screen.h"

namespace services {

namespace {

constexpr uint8_t WRITE_PIXEL = 0x0C;  // INT 10h
constexpr float TWO_PI = 2.0f * PI;

}  // namespace

void pset(Screen& screen, int x, int y, int colour) {
  if (x < 0 || x >= GRAPHICS_WIDTH || y < 0 || y >= GRAPHICS_HEIGHT) return;
  pc::Pc& pc = screen.pc();
  pc::Regs r = pc.program_regs();
  r.set_ah(WRITE_PIXEL);
  r.set_al(static_cast<uint8_t>(colour & 1));
  r.cx = static_cast<uint16_t>(x);
  r.dx = static_cast<uint16_t>(y);
  pc.interrupt(0x10, r);
}

void line(Screen& screen, int x0, int y0, int x1, int y1, int colour) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    pset(screen, x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void circle(Screen& screen, const Arc& arc) {
  const float r = static_cast<float>(arc.radius);
  const float rx = arc.aspect <= 1.0f ? r : r / arc.aspect;
  const float ry = arc.aspect <= 1.0f ? r * arc.aspect : r;
  float start = arc.start ? std::fabs(*arc.start) : 0.0f;
  float end = arc.end ? std::fabs(*arc.end) : TWO_PI;
  auto point_at = [&](float angle, int& x, int& y) {
    x = arc.x + static_cast<int>(std::lround(rx * std::cos(angle)));
    y = arc.y - static_cast<int>(std::lround(ry * std::sin(angle)));
  };
  if (end < start) end += TWO_PI;
  // Steps of less than a pixel along the larger radius leave no gaps. Each angle is a fraction
  // of the sweep rather than a running sum, and the steps come in fours, so a full circle passes
  // exactly through the quarter turns: its extreme points are the radii rounded, above and below
  // alike.
  const float most_step = 0.5f / std::max(1.0f, std::max(rx, ry));
  const int steps = std::max(4, (static_cast<int>(std::ceil((end - start) / most_step)) + 3) / 4 * 4);
  int last_x = INT32_MIN, last_y = INT32_MIN;
  for (int i = 0; i <= steps; ++i) {
    const float angle = i == steps ? end : start + (end - start) * (static_cast<float>(i) / static_cast<float>(steps));
    int x, y;
    point_at(angle, x, y);
    if (x != last_x || y != last_y) pset(screen, x, y, arc.colour);
    last_x = x;
    last_y = y;
  }
  int x, y;
  if (arc.start && *arc.start < 0.0f) {
    point_at(start, x, y);
    line(screen, arc.x, arc.y, x, y, arc.colour);
  }
  if (arc.end && *arc.end < 0.0f) {
    point_at(end, x, y);
    line(screen, arc.x, arc.y, x, y, arc.colour);
  }
}

}  // namespace services
