// The outside program screen's helper library: the table of libvterm functions
// (vterm_functions.h), linked here and nowhere else.
#include "platform/host/vterm_functions.h"

extern "C" const pc::VtermFunctions* kestrelwick_vterm_functions() {
  static const pc::VtermFunctions functions{
      .new_terminal = &vterm_new,
      .free_terminal = &vterm_free,
      .set_utf8 = &vterm_set_utf8,
      .output_set_callback = &vterm_output_set_callback,
      .input_write = &vterm_input_write,
      .obtain_screen = &vterm_obtain_screen,
      .obtain_state = &vterm_obtain_state,
      .screen_reset = &vterm_screen_reset,
      .screen_get_cell = &vterm_screen_get_cell,
      .screen_convert_color_to_rgb = &vterm_screen_convert_color_to_rgb,
      .state_get_cursorpos = &vterm_state_get_cursorpos,
  };
  return &functions;
}
