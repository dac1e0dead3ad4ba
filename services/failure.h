// How the services end a program that cannot go on: a missing file, a printer that is not ready,
// a division by zero, a text that is no number. The message is the services' own; the screen is
// put back into text mode where it can be read, and the PC ends the program, which hands the
// terminal or the window back.
#pragma once

#include <string_view>

namespace pc {
class Pc;
}

namespace services {

inline constexpr int FAILURE_EXIT_STATUS = 1;

[[noreturn]] void end_program(pc::Pc& pc, std::string_view message);

}  // namespace services
