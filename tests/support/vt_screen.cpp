#include "tests/support/vt_screen.h"

#include <algorithm>
#include <cstdlib>

namespace test {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr int TAB_STOP = 8;

std::string to_utf8(char32_t ch) {
  std::string s;
  if (ch < 0x80) {
    s += static_cast<char>(ch);
  } else if (ch < 0x800) {
    s += static_cast<char>(0xC0 | (ch >> 6));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    s += static_cast<char>(0xE0 | (ch >> 12));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (ch >> 18));
    s += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return s;
}

// The numeric parameters of a control sequence; an empty one is -1 (the sequence's default).
std::vector<int> parameters(std::string_view text) {
  std::vector<int> params;
  if (!text.empty() && text.front() == '?') text.remove_prefix(1);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string_view p = text.substr(start, end - start);
    params.push_back(p.empty() ? -1 : std::atoi(std::string(p).c_str()));
    start = end + 1;
  }
  return params;
}

int param(const std::vector<int>& params, size_t i, int fallback) {
  return i < params.size() && params[i] > 0 ? params[i] : fallback;
}

}  // namespace

VtScreen::VtScreen(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

void VtScreen::resize(int rows, int columns) {
  std::vector<VtCell> cells(rows * columns);
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(columns, columns_); ++c) cells[r * columns + c] = cell(r, c);
  }
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
  row_ = std::min(row_, rows - 1);
  col_ = std::min(col_, columns - 1);
  wrap_pending_ = false;
}

void VtScreen::feed(std::string_view bytes) {
  for (char b : bytes) feed_byte(static_cast<unsigned char>(b));
}

void VtScreen::feed_byte(unsigned char byte) {
  switch (state_) {
    case State::escape:
      if (byte == '[') {
        state_ = State::control_sequence;
        sequence_.clear();
      } else if (byte >= 0x20 && byte <= 0x2F) {
        state_ = State::escape_intermediate;  // ESC ( B and the like: one more byte
      } else {
        state_ = State::ground;
      }
      return;
    case State::escape_intermediate:
      state_ = State::ground;
      return;
    case State::control_sequence:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::ground;
        execute_control_sequence(static_cast<char>(byte));
      } else if (byte == ESC) {
        state_ = State::escape;
      } else if (byte >= 0x20) {
        sequence_ += static_cast<char>(byte);
      } else {
        control(byte);
      }
      return;
    case State::ground:
      break;
  }
  if (utf8_left_ > 0 && (byte & 0xC0) == 0x80) {
    utf8_char_ = utf8_char_ << 6 | (byte & 0x3F);
    if (--utf8_left_ == 0) print(utf8_char_);
    return;
  }
  utf8_left_ = 0;
  if (byte < 0x20 || byte == 0x7F) {
    control(byte);
  } else if (byte < 0x80) {
    print(byte);
  } else if (byte >= 0xC0 && byte < 0xE0) {
    utf8_char_ = byte & 0x1F;
    utf8_left_ = 1;
  } else if (byte >= 0xE0 && byte < 0xF0) {
    utf8_char_ = byte & 0x0F;
    utf8_left_ = 2;
  } else if (byte >= 0xF0 && byte < 0xF8) {
    utf8_char_ = byte & 0x07;
    utf8_left_ = 3;
  } else {
    print(U'\uFFFD');
  }
}

void VtScreen::print(char32_t ch) {
  if (wrap_pending_) {
    col_ = 0;
    line_feed();
    wrap_pending_ = false;
  }
  cells_[row_ * columns_ + col_] = VtCell{ch, style_};
  if (col_ == columns_ - 1) {
    wrap_pending_ = true;
  } else {
    ++col_;
  }
}

void VtScreen::control(unsigned char byte) {
  switch (byte) {
    case '\r':
      col_ = 0;
      wrap_pending_ = false;
      break;
    case '\n':
    case '\v':
    case '\f':
      line_feed();
      wrap_pending_ = false;
      break;
    case '\b':
      if (col_ > 0) --col_;
      wrap_pending_ = false;
      break;
    case '\t':
      col_ = std::min(columns_ - 1, (col_ / TAB_STOP + 1) * TAB_STOP);
      break;
    case ESC:
      state_ = State::escape;
      break;
    default:
      break;
  }
}

void VtScreen::line_feed() {
  if (row_ < rows_ - 1) {
    ++row_;
    return;
  }
  history_.push_back(row_text(cells_.data()));
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), VtCell{U' ', VtStyle{39, style_.background}});
}

void VtScreen::erase(int from_row, int from_col, int to_row, int to_col) {
  // Erased cells take the current background, as xterm and the Linux console do.
  const VtCell blank{U' ', VtStyle{39, style_.background}};
  for (int i = from_row * columns_ + from_col; i <= to_row * columns_ + to_col; ++i) cells_[i] = blank;
}

void VtScreen::execute_control_sequence(char final_byte) {
  const bool private_mode = !sequence_.empty() && sequence_.front() == '?';
  const std::vector<int> params = parameters(sequence_);
  const int n = param(params, 0, 1);
  if (final_byte != 'm') wrap_pending_ = false;
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(param(params, 0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(param(params, 1, 1) - 1, 0, columns_ - 1);
      break;
    case 'A': row_ = std::max(0, row_ - n); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + n); break;
    case 'C': col_ = std::min(columns_ - 1, col_ + n); break;
    case 'D': col_ = std::max(0, col_ - n); break;
    case 'G': col_ = std::clamp(n - 1, 0, columns_ - 1); break;
    case 'd': row_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'J': {
      const int mode = std::max(0, params[0]);
      if (mode == 0) erase(row_, col_, rows_ - 1, columns_ - 1);
      if (mode == 1) erase(0, 0, row_, col_);
      if (mode == 2 || mode == 3) erase(0, 0, rows_ - 1, columns_ - 1);
      break;
    }
    case 'K': {
      const int mode = std::max(0, params[0]);
      if (mode == 0) erase(row_, col_, row_, columns_ - 1);
      if (mode == 1) erase(row_, 0, row_, col_);
      if (mode == 2) erase(row_, 0, row_, columns_ - 1);
      break;
    }
    case 'm': select_graphic_rendition(params); break;
    case 'h':
    case 'l':
      if (private_mode && params[0] == 25) cursor_visible_ = final_byte == 'h';
      break;
    default: break;
  }
}

void VtScreen::select_graphic_rendition(const std::vector<int>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int p = std::max(0, params[i]);
    if (p == 0) {
      style_ = VtStyle{};
    } else if (p == 1) {
      style_.bold = true;
    } else if (p == 4) {
      style_.underline = true;
    } else if (p == 5) {
      style_.blink = true;
    } else if (p == 7) {
      style_.reverse = true;
    } else if (p == 22) {
      style_.bold = false;
    } else if (p == 24) {
      style_.underline = false;
    } else if (p == 25) {
      style_.blink = false;
    } else if (p == 27) {
      style_.reverse = false;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      style_.foreground = p;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
      style_.background = p;
    } else if (p == 38 || p == 48) {  // extended colours: skip their arguments
      i += i + 1 < params.size() && params[i + 1] == 5 ? 2 : 4;
    }
  }
}

std::string VtScreen::row_text(const VtCell* cells) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) text += to_utf8(cells[c].ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string VtScreen::row(int r) const { return row_text(&cells_[r * columns_]); }

}  // namespace test
