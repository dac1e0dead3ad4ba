// Numbers as the screen and the printer show them, in single precision.
//
// A number item is a sign position (a blank, or "-"), the shortest decimal form that reads back
// as the same single-precision value (at most seven significant digits, no leading zero before
// the point, an exponent form "1.5E+07" outside 0.01 to 9999999), and one trailing blank.
// A format field is made of "#" (a digit position), "." (the point) and "+" (the sign, first or
// last); the value is rounded to the field's nearest, and a value too wide for the field is
// printed whole after "%".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services {

// The number without its sign position and trailing blank: "1.5", ".25", "1E+07".
std::string decimal_form(float value);
// " 1.5 ", "-.25 ".
std::string number_item(float value);
// A number item without its trailing blank: " 1.5", "-.25".
std::string number_text(float value);
// The value in `format`: literal text around one field of "#", "." and "+".
std::string format_number(std::string_view format, float value);
// A decimal number as typed: blanks around it, a sign, digits with one point, an exponent after
// "E" or "D". Nothing else is a number.
std::optional<float> parse_number(std::string_view text);

}  // namespace services
