// The libvterm functions an outside program's screen uses (outside_screen.h), as a table handed
// out by its helper library (libkestrelwick-vterm.so, built from vterm_functions_entry.cpp),
// which alone links libvterm: only a run that starts an outside program loads it.
#pragma once

#include <vterm.h>

namespace pc {

struct VtermFunctions {
  decltype(&vterm_new) new_terminal;
  decltype(&vterm_free) free_terminal;
  decltype(&vterm_set_utf8) set_utf8;
  decltype(&vterm_output_set_callback) output_set_callback;
  decltype(&vterm_input_write) input_write;
  decltype(&vterm_obtain_screen) obtain_screen;
  decltype(&vterm_obtain_state) obtain_state;
  decltype(&vterm_screen_reset) screen_reset;
  decltype(&vterm_screen_get_cell) screen_get_cell;
  decltype(&vterm_screen_convert_color_to_rgb) screen_convert_color_to_rgb;
  decltype(&vterm_state_get_cursorpos) state_get_cursorpos;
};

inline constexpr const char* VTERM_HELPER_LIBRARY = "libkestrelwick-vterm.so";
inline constexpr const char* VTERM_HELPER_ENTRY = "kestrelwick_vterm_functions";

}  // namespace pc
