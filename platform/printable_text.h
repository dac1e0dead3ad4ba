// Outside text (a configuration value, a command's error output) made safe to show in a message:
// a NUL byte would cut it short and a control byte would act on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Printable ASCII and well-formed UTF-8 characters stay as they are, a backslash is doubled, and
// every other byte (controls, DEL, C1 controls, broken UTF-8) is written as \xNN.
std::string printable_text(std::string_view bytes);

}  // namespace pc
