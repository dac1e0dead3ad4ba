#include "platform/host/outside_screen.h"

#include <array>
#include <climits>
#include <utility>

#include "platform/devices/cp437.h"
#include "platform/helper_library.h"
#include "platform/host/vterm_functions.h"

namespace pc {

namespace {

constexpr uint8_t BLINK = 0x80;

// The PC's colour number and the terminal's are the same colours with red and blue swapped
// (PC: 1 blue, 4 red; terminal: 1 red, 4 blue); the swap is its own inverse.
uint8_t swap_red_and_blue(uint8_t colour) {
  return static_cast<uint8_t>((colour & 0x0A) | ((colour & 1) << 2) | ((colour & 4) >> 2));
}

// The PC's sixteen colours, for the nearest one to a colour given in RGB.
struct Rgb8 {
  int red, green, blue;
};
constexpr std::array<Rgb8, 16> PC_COLOURS = {{{0x00, 0x00, 0x00},
                                              {0x00, 0x00, 0xAA},
                                              {0x00, 0xAA, 0x00},
                                              {0x00, 0xAA, 0xAA},
                                              {0xAA, 0x00, 0x00},
                                              {0xAA, 0x00, 0xAA},
                                              {0xAA, 0x55, 0x00},
                                              {0xAA, 0xAA, 0xAA},
                                              {0x55, 0x55, 0x55},
                                              {0x55, 0x55, 0xFF},
                                              {0x55, 0xFF, 0x55},
                                              {0x55, 0xFF, 0xFF},
                                              {0xFF, 0x55, 0x55},
                                              {0xFF, 0x55, 0xFF},
                                              {0xFF, 0xFF, 0x55},
                                              {0xFF, 0xFF, 0xFF}}};

uint8_t nearest_pc_colour(const VTermColor& colour) {
  int best = 0;
  int best_distance = INT_MAX;
  for (int c = 0; c < 16; ++c) {
    const int dr = PC_COLOURS[c].red - colour.rgb.red;
    const int dg = PC_COLOURS[c].green - colour.rgb.green;
    const int db = PC_COLOURS[c].blue - colour.rgb.blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = c;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

// A cell colour as a PC colour number; `fallback` for the terminal's default colour.
uint8_t pc_colour(const VtermFunctions& vt, const VTermScreen* screen, VTermColor colour, uint8_t fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return swap_red_and_blue(colour.indexed.idx);
  vt.screen_convert_color_to_rgb(screen, &colour);
  return nearest_pc_colour(colour);
}

uint8_t pc_attribute(const VtermFunctions& vt, const VTermScreen* screen, const VTermScreenCell& cell,
                     uint8_t default_attr) {
  uint8_t foreground = pc_colour(vt, screen, cell.fg, default_attr & 0x0F);
  uint8_t background = pc_colour(vt, screen, cell.bg, (default_attr >> 4) & 0x07);
  if (cell.attrs.bold && foreground < 8) foreground += 8;
  if (cell.attrs.reverse) std::swap(foreground, background);
  const uint8_t blink = cell.attrs.blink ? BLINK : 0;
  return static_cast<uint8_t>(blink | ((background & 0x07) << 4) | (foreground & 0x0F));
}

uint8_t pc_character(const VTermScreenCell& cell) {
  const uint32_t ch = cell.chars[0];
  if (ch == 0) return ' ';
  return cp437_from_unicode(static_cast<char32_t>(ch)).value_or('?');
}

// The select graphic rendition that draws in `attr`.
std::string rendition_of(uint8_t attr) {
  std::string sgr = "\x1b[0;38;5;" + std::to_string(swap_red_and_blue(attr & 0x0F)) + ";48;5;" +
                    std::to_string(swap_red_and_blue((attr >> 4) & 0x07));
  if (attr & BLINK) sgr += ";5";
  return sgr + "m";
}

}  // namespace

OutsideScreen::OutsideScreen(VideoAdapter& video)
    : video_(video),
      rows_(video.rows()),
      columns_(video.columns()),
      page_(video.active_page()),
      default_attr_(0x07),
      vt_(helper_library<VtermFunctions>(VTERM_HELPER_LIBRARY, VTERM_HELPER_ENTRY)),
      vterm_(vt_.new_terminal(rows_, columns_)),
      screen_(vt_.obtain_screen(vterm_)) {
  vt_.set_utf8(vterm_, 1);
  vt_.output_set_callback(vterm_, collect_reply, this);
  vt_.screen_reset(screen_, 1);
  if (video_.is_text_mode()) load_screen();
}

OutsideScreen::~OutsideScreen() { vt_.free_terminal(vterm_); }

void OutsideScreen::collect_reply(const char* bytes, size_t length, void* self) {
  static_cast<OutsideScreen*>(self)->replies_.append(bytes, length);
}

// Draws the PC's screen on the terminal, cell by cell in its own colours, and puts the cursor
// where the PC's is.
void OutsideScreen::load_screen() {
  const CursorPos cursor = video_.cursor(page_);
  default_attr_ = video_.cell(page_, cursor.row, cursor.col).attr;
  std::string drawing;
  for (int row = 0; row < rows_; ++row) {
    drawing += "\x1b[" + std::to_string(row + 1) + ";1H";
    int last_attr = -1;
    for (int col = 0; col < columns_; ++col) {
      const Cell cell = video_.cell(page_, row, col);
      if (cell.attr != last_attr) drawing += rendition_of(cell.attr);
      last_attr = cell.attr;
      char utf8[4];
      drawing.append(utf8, encode_utf8(cp437_to_unicode(cell.ch), utf8));
    }
  }
  drawing += "\x1b[0m\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.col + 1) + "H";
  vt_.input_write(vterm_, drawing.data(), drawing.size());
  replies_.clear();
}

void OutsideScreen::write(std::span<const char> bytes) { vt_.input_write(vterm_, bytes.data(), bytes.size()); }

std::string OutsideScreen::take_replies() { return std::exchange(replies_, {}); }

void OutsideScreen::show() {
  if (!video_.is_text_mode()) return;
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < columns_; ++col) {
      VTermScreenCell cell{};
      vt_.screen_get_cell(screen_, VTermPos{row, col}, &cell);
      video_.put_cell(page_, row, col, Cell{pc_character(cell), pc_attribute(vt_, screen_, cell, default_attr_)});
    }
  }
  VTermPos cursor{};
  vt_.state_get_cursorpos(vt_.obtain_state(vterm_), &cursor);
  video_.set_cursor(page_, CursorPos{static_cast<uint8_t>(cursor.row), static_cast<uint8_t>(cursor.col)});
}

}  // namespace pc
