#include "platform/frontend/terminal_style.h"

#include <array>

namespace pc {

namespace {

// The adapter's 16 colours, in the order of the attribute's colour numbers, and the ANSI colour
// that shows each. The bright half uses the aixterm codes 90-97 rather than bold, which many
// terminals draw as a heavier font instead of a brighter colour.
struct AdapterColour {
  const char* name;
  uint8_t sgr_foreground;
  uint8_t sgr_background;  // 8-15 only when the attribute's bit 7 is not blink
};

constexpr auto ADAPTER_COLOURS = std::to_array<AdapterColour>({
    {"black", 30, 40},
    {"blue", 34, 44},
    {"green", 32, 42},
    {"cyan", 36, 46},
    {"red", 31, 41},
    {"magenta", 35, 45},
    {"brown", 33, 43},  // ANSI "yellow" is the dark yellow most palettes show as brown
    {"light grey", 37, 47},
    {"dark grey", 90, 100},
    {"light blue", 94, 104},
    {"light green", 92, 102},
    {"light cyan", 96, 106},
    {"light red", 91, 101},
    {"light magenta", 95, 105},
    {"yellow", 93, 103},
    {"white", 97, 107},
});
static_assert(ADAPTER_COLOURS.size() == 16);

size_t append_number(char* out, unsigned value) {
  char digits[4];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace

TerminalStyle terminal_style(FrameCell cell) {
  return {ADAPTER_COLOURS[cell.foreground & 0x0F].sgr_foreground,
          ADAPTER_COLOURS[cell.background & 0x0F].sgr_background, cell.blink, cell.underline};
}

size_t format_sgr(TerminalStyle style, char* out) {
  size_t n = 0;
  out[n++] = '\x1b';
  out[n++] = '[';
  out[n++] = '0';
  if (style.underline) {
    out[n++] = ';';
    out[n++] = '4';
  }
  if (style.blink) {
    out[n++] = ';';
    out[n++] = '5';
  }
  out[n++] = ';';
  n += append_number(out + n, style.foreground);
  out[n++] = ';';
  n += append_number(out + n, style.background);
  out[n++] = 'm';
  return n;
}

}  // namespace pc
