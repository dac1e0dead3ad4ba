// The laboratory's menu: the suite's programs by number; the chosen one runs on this terminal
// with the user's colours (the settings text_attr and banner_attr), and the menu comes back when
// it ends.
#pragma once

#include <string>

namespace runner {

int run_menu(const std::string& programs_directory);

}  // namespace runner
