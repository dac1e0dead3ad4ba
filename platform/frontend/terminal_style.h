// How a PC text attribute looks on an ANSI terminal: the SGR sequence that draws a cell of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/devices/video_adapter.h"

namespace pc {

struct TerminalStyle {
  uint8_t foreground = 37;  // SGR colour code: 30-37 or the bright 90-97
  uint8_t background = 40;  // SGR colour code: 40-47
  bool blink = false;
  bool underline = false;
  friend bool operator==(TerminalStyle, TerminalStyle) = default;
};

// The colour adapter: low nibble the foreground of 16 colours, bits 4-6 the background of 8,
// bit 7 blink. The monochrome adapter knows only normal, bright, underlined (foreground 1),
// reverse (70h) and invisible (00h), each with blink.
TerminalStyle terminal_style(uint8_t attr, AdapterType type);

// The longest sequence format_sgr writes, "ESC[0;4;5;97;47m", rounded up.
inline constexpr size_t SGR_MAX_BYTES = 24;

// Writes the sequence that sets exactly `style` (it starts from SGR 0, so nothing of an earlier
// style survives) and returns its length. Safe in a signal handler.
size_t format_sgr(TerminalStyle style, char* out);

}  // namespace pc
