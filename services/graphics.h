// Drawing on the 640 x 200 two-colour screen: x 0 to 639, y 0 to 199 downwards. Everything is
// clipped at the screen's edges, so a figure may reach past them.
#pragma once

#include <optional>

namespace services {

class Screen;

inline constexpr int GRAPHICS_WIDTH = 640;
inline constexpr int GRAPHICS_HEIGHT = 200;
inline constexpr float PI = 3.14159265f;
// The shape of a 640 x 200 pixel on a 4:3 monitor: a circle's height over its width in pixels.
inline constexpr float DEFAULT_ASPECT = 5.0f / 12.0f;

void pset(Screen& screen, int x, int y, int colour = 1);
void line(Screen& screen, int x0, int y0, int x1, int y1, int colour = 1);

// A circle, or an arc from `start` to `end` (radians, counter-clockwise from +x, the arc running
// through 0 when start > end). Aspect a gives the radii r across and r x a down for a <= 1,
// r / a across and r down for a > 1. A negative angle also draws the radius to that end.
struct Arc {
  int x = 0, y = 0, radius = 0;
  int colour = 1;
  std::optional<float> start, end;
  float aspect = DEFAULT_ASPECT;
};
void circle(Screen& screen, const Arc& arc);

}  // namespace services
