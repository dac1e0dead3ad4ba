#include "services/draw_macro.h"

#include <cctype>
#include <optional>
#include <string>

#include "services/failure.h"
#include "services/graphics.h"
#include "services/screen.h"

namespace services {

namespace {

constexpr size_t MAX_DIGITS = 6;  // a count or coordinate of more is no drawing

struct Direction {
  char command;
  int dx, dy;
};

constexpr Direction DIRECTIONS[] = {
    {'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0}, {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1},
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  void skip_blanks() {
    while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == ';')) ++i_;
  }
  bool done() {
    skip_blanks();
    return i_ >= text_.size();
  }
  char next() { return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[i_++]))); }
  bool peek_sign() {
    skip_blanks();
    return i_ < text_.size() && (text_[i_] == '+' || text_[i_] == '-');
  }
  std::optional<int> number() {
    skip_blanks();
    size_t j = i_;
    if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
    const size_t digits = j;
    while (j < text_.size() && std::isdigit(static_cast<unsigned char>(text_[j]))) ++j;
    if (j == digits || j - digits > MAX_DIGITS) return std::nullopt;
    const int value = std::stoi(std::string(text_.substr(i_, j - i_)));
    i_ = j;
    return value;
  }
  bool comma() {
    skip_blanks();
    if (i_ < text_.size() && text_[i_] == ',') {
      ++i_;
      return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  size_t i_ = 0;
};

}  // namespace

void draw(Screen& screen, Pen& pen, std::string_view macro) {
  Reader reader(macro);
  bool blank = false, back = false;
  auto fail = [&] { end_program(screen.pc(), "Cannot draw \"" + std::string(macro) + "\""); };
  while (!reader.done()) {
    const char command = reader.next();
    if (command == 'B') {
      blank = true;
      continue;
    }
    if (command == 'N') {
      back = true;
      continue;
    }
    int x = pen.x, y = pen.y;
    bool known = false;
    for (const Direction& d : DIRECTIONS) {
      if (d.command != command) continue;
      const int n = reader.number().value_or(1);
      x += d.dx * n;
      y += d.dy * n;
      known = true;
    }
    if (command == 'M') {
      const bool relative = reader.peek_sign();
      const std::optional<int> mx = reader.number();
      if (!mx || !reader.comma()) fail();
      const std::optional<int> my = reader.number();
      if (!my) fail();
      x = relative ? pen.x + *mx : *mx;
      y = relative ? pen.y + *my : *my;
      known = true;
    }
    if (!known) fail();
    if (!blank) line(screen, pen.x, pen.y, x, y, pen.colour);
    if (!back) {
      pen.x = x;
      pen.y = y;
    }
    blank = back = false;
  }
}

}  // namespace services
