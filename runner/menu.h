// The laboratory's menu: every test of the suite by its number; the chosen one runs on this
// terminal as the laboratory's menu started it (the timed tests and the launcher with the user's
// colours, the settings text_attr and banner_attr), and the menu comes back when it ends. A test
// whose program is not beside the runner is listed as not installed.
#pragma once

#include <string>

namespace runner {

int run_menu(const std::string& programs_directory);

}  // namespace runner
