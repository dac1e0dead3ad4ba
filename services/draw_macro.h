// Macro strings of line drawing, one command after another with blanks and ";" between them:
//   U n, D n, L n, R n     up, down, left, right n pixels (1 when n is left out)
//   E n, F n, G n, H n     diagonally: up-right, down-right, down-left, up-left
//   M x,y                  to (x, y); with a sign before x, by (x, y) from the pen
//   B                      prefix: the next command moves the pen without drawing
//   N                      prefix: the next command draws and the pen comes back
// Commands in either case. The pen starts where the last drawing left it (the screen's centre
// at first) and may go past the edges; what lies outside is clipped.
#pragma once

#include <string_view>

namespace services {

class Screen;

struct Pen {
  int x = 320;
  int y = 100;
  int colour = 1;
};

// Ends the program with a message on a command it does not know.
void draw(Screen& screen, Pen& pen, std::string_view macro);

}  // namespace services
