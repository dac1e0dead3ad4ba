// Draws a TerminalImage on an ANSI terminal.
//
// While the program runs only the cells that changed since the last frame are sent: runs of
// changed cells, each started by one cursor move and carrying a colour change only where the
// attribute changes, the cursor's row first so that what is being typed shows soonest. A
// terminal smaller than the image shows the part that fits (clipped on the right; from the top
// when 25 rows fit, else the rows around the cursor).
#pragma once

#include "platform/frontend/terminal_image.h"
#include "platform/frontend/terminal_writer.h"

namespace pc {

struct TerminalSize {
  int rows = TerminalImage::ROWS;
  int columns = TerminalImage::MAX_COLUMNS;
  friend bool operator==(TerminalSize, TerminalSize) = default;
};

class TerminalRenderer {
 public:
  // Draws what differs from the last frame. The first frame, and one after the terminal's size,
  // the image's width or type, or the rows in view changed, clears the terminal and draws all.
  void draw_frame(const TerminalImage& image, TerminalSize size, TerminalWriter& out);
  // The terminal's contents are unknown (another program drew on it): the next frame draws all.
  void invalidate() { valid_ = false; }

  // The first image row on the terminal's top line.
  static int first_row_in_view(const TerminalImage& image, TerminalSize size);

 private:
  TerminalImage shadow_;
  TerminalSize shadow_size_;
  int shadow_first_row_ = 0;
  bool valid_ = false;
};

// Draws the whole image from the terminal's top line as 25 lines, each ended with the colours
// reset and a newline, so that a terminal shorter than 25 rows scrolls the top rows into its
// history and the cursor ends, visible, at the start of the line below the picture. Keeps no
// state: safe in a signal handler.
void draw_final_screen(const TerminalImage& image, TerminalSize size, TerminalWriter& out);

}  // namespace pc
