#include "services/strings.h"

#include <algorithm>

#include "services/failure.h"
#include "services/number_format.h"

namespace services {

std::string chr(pc::Pc& pc, int code) {
  if (code < 0 || code > 255) end_program(pc, "No character has code " + std::to_string(code));
  return std::string(1, static_cast<char>(code));
}

int asc(pc::Pc& pc, std::string_view text) {
  if (text.empty()) end_program(pc, "An empty string has no character code");
  return static_cast<uint8_t>(text.front());
}

int len(std::string_view text) { return static_cast<int>(text.size()); }

std::string mid(std::string_view text, int start, int count) {
  if (start < 1 || static_cast<size_t>(start) > text.size() || count == 0) return {};
  const size_t from = static_cast<size_t>(start - 1);
  return std::string(text.substr(from, count < 0 ? std::string_view::npos : static_cast<size_t>(count)));
}

std::string left(std::string_view text, int count) {
  return std::string(text.substr(0, static_cast<size_t>(std::max(0, count))));
}

std::string right(std::string_view text, int count) {
  const size_t n = std::min(text.size(), static_cast<size_t>(std::max(0, count)));
  return std::string(text.substr(text.size() - n));
}

int instr(std::string_view text, std::string_view wanted, int start) {
  if (start < 1 || static_cast<size_t>(start) > text.size() + 1) return 0;
  const size_t at = text.find(wanted, static_cast<size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string copies(int count, std::string_view text) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string str(float value) { return number_text(value); }

float val(pc::Pc& pc, std::string_view text) {
  const std::optional<float> value = parse_number(text);
  if (!value) end_program(pc, "Not a number: \"" + std::string(text) + "\"");
  return *value;
}

float divide(pc::Pc& pc, float dividend, float divisor) {
  if (divisor == 0.0f) end_program(pc, "Division by zero");
  return dividend / divisor;
}

}  // namespace services
