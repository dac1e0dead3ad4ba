#include "zorab17.h"

#include "evaluation.h"
#include "services/bios_data.h"

namespace zorab17 {

int run(pc::Pc& pc, const pc::Arguments&) {
  Evaluation e(pc);
  fill_color_names(e);
  e.screen.soft_key_line(false);
  if (services::bios_data_byte(pc, services::CRT_PORT_LOW) != services::COLOUR_CRT_PORT_LOW) {
    show_error_screen(e);
    return EXIT_NO_COLOUR_ADAPTER;
  }
  show_title_page(e);
  for (;;) {
    const Choice choice = show_menu(e);
    switch (choice) {
      case Choice::grid: show_grid(e); break;
      case Choice::circles: show_circles(e); break;
      case Choice::resolution_chart: show_resolution_chart(e); break;
      case Choice::dots: show_dots(e); break;
      case Choice::colour_bars: show_colour_bars(e); break;
      case Choice::legibility: show_legibility_test(e); break;
      case Choice::grey_bars: show_grey_bars(e); break;
      case Choice::help: show_help(e); break;
      case Choice::exit:
        e.screen.color(7, 0, 0);
        e.screen.clear();
        return EXIT_DONE;
    }
  }
}

}  // namespace zorab17
