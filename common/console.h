// Text through DOS standard output, as the C runtime's printf writes it in text mode: each "\n"
// becomes CR LF, and the bytes go from a buffer in the program's memory to handle 1 with
// INT 21h function 40h, so they appear at the cursor in the attributes already on the screen.
#pragma once

#include <string_view>

namespace pc {
class Pc;
}

namespace kw {

// Formats like C's printf; returns the number of characters formatted (before the CR LF
// conversion), or a negative value for a format the C library refuses.
int dos_printf(pc::Pc& pc, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The text as it stands, with the same "\n" conversion.
void dos_write(pc::Pc& pc, std::string_view text);

}  // namespace kw
