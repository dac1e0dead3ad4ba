// How a cell of the display looks on an ANSI terminal: the SGR sequence that draws it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/devices/video_frame.h"

namespace pc {

struct TerminalStyle {
  uint8_t foreground = 37;  // SGR colour code: 30-37 or the bright 90-97
  uint8_t background = 40;  // SGR colour code: 40-47 or the bright 100-107
  bool blink = false;
  bool underline = false;
  friend bool operator==(TerminalStyle, TerminalStyle) = default;
};

// The cell's two colour numbers as the 16 ANSI colours, with its blink and underline.
TerminalStyle terminal_style(FrameCell cell);

// The longest sequence format_sgr writes, "ESC[0;4;5;97;47m", rounded up.
inline constexpr size_t SGR_MAX_BYTES = 24;

// Writes the sequence that sets exactly `style` (it starts from SGR 0, so nothing of an earlier
// style survives) and returns its length. Safe in a signal handler.
size_t format_sgr(TerminalStyle style, char* out);

}  // namespace pc
