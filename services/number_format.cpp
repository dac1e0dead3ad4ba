#include "services/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace services {

namespace {

constexpr int MAX_DIGITS = 7;          // single precision shows seven significant digits
constexpr float FIXED_FROM = 0.01f;    // smaller magnitudes take the exponent form
constexpr float FIXED_BELOW = 1.0e7f;  // so do eight-digit integers and above

// The shortest "%.*e" digits that read back as `value`: "1.5e+07" split into "15" and 7.
struct Digits {
  std::string digits;  // significant digits, no trailing zeros
  int exponent = 0;    // of the first digit
};

Digits shortest_digits(float value) {
  char text[32];
  for (int precision = 1; precision <= MAX_DIGITS; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value || precision == MAX_DIGITS) break;
  }
  Digits d;
  const char* p = text;
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits += *p;
  }
  d.exponent = std::atoi(p + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string fixed_form(const Digits& d) {
  const int point = d.exponent + 1;  // digits before the point
  if (point <= 0) return "." + std::string(static_cast<size_t>(-point), '0') + d.digits;
  if (static_cast<size_t>(point) >= d.digits.size()) {
    return d.digits + std::string(static_cast<size_t>(point) - d.digits.size(), '0');
  }
  return d.digits.substr(0, static_cast<size_t>(point)) + "." + d.digits.substr(static_cast<size_t>(point));
}

std::string exponent_form(const Digits& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return text + exponent;
}

bool is_field_char(char c) { return c == '#' || c == '.' || c == '+'; }

}  // namespace

std::string decimal_form(float value) {
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f) return "0";
  const Digits d = shortest_digits(magnitude);
  if (magnitude >= FIXED_FROM && magnitude < FIXED_BELOW && d.exponent < MAX_DIGITS) return fixed_form(d);
  return exponent_form(d);
}

std::string number_text(float value) {
  return (std::signbit(value) && value != 0.0f ? "-" : " ") + decimal_form(value);
}

std::string number_item(float value) { return number_text(value) + " "; }

std::string format_number(std::string_view format, float value) {
  const size_t start = format.find_first_of("#.+");
  if (start == std::string_view::npos) return std::string(format) + number_item(value);
  size_t end = start;
  while (end < format.size() && is_field_char(format[end])) ++end;
  const std::string_view field = format.substr(start, end - start);
  const bool leading_sign = field.front() == '+';
  const bool trailing_sign = !leading_sign && field.size() > 1 && field.back() == '+';
  const size_t point = field.find('.');
  int decimals = 0;
  int integer_positions = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '#') continue;
    (point != std::string_view::npos && i > point) ? ++decimals : ++integer_positions;
  }
  const bool negative = value < 0.0f;
  // The nearest value of the field, halves away from zero (printf would round them to even).
  const double scaled = std::round(std::fabs(static_cast<double>(value)) * std::pow(10.0, decimals));
  char number[64];
  std::snprintf(number, sizeof number, "%.0f", scaled);
  std::string digits = number;
  if (digits.size() <= static_cast<size_t>(decimals))
    digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
  std::string integer = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  const std::string fraction = point == std::string_view::npos ? "" : "." + digits.substr(integer.size());
  // A value below one keeps its zero where there is a position for it, as "0.50" does; with no
  // integer position at all it goes, as ".50" does.
  if (integer == "0" && integer_positions == 0) integer.clear();
  // Without a "+" the minus sign takes one of the digit positions.
  std::string sign = leading_sign ? (negative ? "-" : "+") : "";
  const int needed = static_cast<int>(integer.size()) + (negative && !leading_sign && !trailing_sign ? 1 : 0);
  if (negative && !leading_sign && !trailing_sign) integer = "-" + integer;
  std::string body;
  if (needed > integer_positions) {
    body = "%" + sign + integer + fraction + (trailing_sign ? (negative ? "-" : "+") : "");
  } else {
    body = std::string(static_cast<size_t>(integer_positions - needed), ' ') + sign + integer + fraction +
           (trailing_sign ? (negative ? "-" : "+") : "");
  }
  return std::string(format.substr(0, start)) + body + std::string(format.substr(end));
}

std::optional<float> parse_number(std::string_view text) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  blanks();
  std::string normal;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    normal += c;
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    bool exponent_digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      normal += text[i];
      exponent_digits = true;
    }
    if (!exponent_digits) return std::nullopt;
  }
  blanks();
  if (i != text.size()) return std::nullopt;
  const float value = std::strtof(normal.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace services
