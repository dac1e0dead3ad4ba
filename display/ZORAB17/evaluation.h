// What every screen of the display evaluation shares: the services' screen, the key string of
// the last poll, the colour names, and the frame, key and menu routines.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "services/screen.h"

namespace zorab17 {

inline constexpr int COLOURS = 16;
inline constexpr uint8_t DOUBLE_TOP_LEFT = 201, DOUBLE_HORIZONTAL = 205, DOUBLE_TOP_RIGHT = 187;
inline constexpr uint8_t DOUBLE_VERTICAL = 186, DOUBLE_BOTTOM_LEFT = 200, DOUBLE_BOTTOM_RIGHT = 188;
inline constexpr uint8_t FULL_BLOCK = 219;

// The functions of the menu keys "1" to "9".
enum class Choice { grid = 1, colour_bars, circles, resolution_chart, legibility, dots, grey_bars, help, exit };

struct Evaluation {
  explicit Evaluation(pc::Pc& pc) : screen(pc) {}

  services::Screen screen;
  std::string key;  // the result of the last keyboard poll
  std::array<std::string, COLOURS> color_names{};
};

// One character code as a string, for printing.
inline std::string code(uint8_t c, int count = 1) {
  return std::string(static_cast<size_t>(count), static_cast<char>(c));
}

void fill_color_names(Evaluation& e);
void poll(Evaluation& e);
void wait_any_key(Evaluation& e);
// The double-line frame over rows 1 to 13 and columns 1 to 79, in the current colours, from a
// cursor at row 1, column 1.
void draw_frame(Evaluation& e);
// Draws the main menu from scratch and returns the key chosen ("1" to "9").
Choice show_menu(Evaluation& e);

// The title page, the error screen, and the screens of the menu's functions.
void show_title_page(Evaluation& e);
void show_error_screen(Evaluation& e);
void show_grid(Evaluation& e);
void show_dots(Evaluation& e);
// The aspect ratio circles, until "*".
void show_circles(Evaluation& e);
void show_resolution_chart(Evaluation& e);
void show_colour_bars(Evaluation& e);
void show_grey_bars(Evaluation& e);
void show_legibility_test(Evaluation& e);
void show_help(Evaluation& e);

}  // namespace zorab17
