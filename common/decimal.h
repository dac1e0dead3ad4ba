// The usual decimal rule of the command line: blanks and tabs skipped, an optional sign, then
// digits up to the first character that is not one; text without digits gives 0. The value is
// kept in 16 bits, as the programs' integers are.
#pragma once

#include <cstdint>
#include <string_view>

namespace kw {

int16_t decimal_value(std::string_view text);

}  // namespace kw
