#include "tests/support/vt_screen.h"

#include <vterm.h>

namespace test {

namespace {

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string text_of(const VTermScreenCell* cells, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const uint32_t c = cells[i].chars[0];
    append_utf8(text, c == 0 ? U' ' : c);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The SGR code that selects `colour`: the 16 indexed colours as 30-37 and 90-97 (plus 10 for
// the background), the terminal's default as 39 or 49.
int sgr_code(const VTermColor& colour, bool background) {
  const int base = background ? 10 : 0;
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 39 + base;
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  const int index = colour.indexed.idx;
  return (index < 8 ? 30 + index : 90 + index - 8) + base;
}

}  // namespace

VtScreen::VtScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      vterm_(vterm_new(rows, columns)),
      screen_(vterm_obtain_screen(vterm_)),
      state_(vterm_obtain_state(vterm_)) {
  vterm_set_utf8(vterm_, 1);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp property, VTermValue* value, void* user) {
      return on_terminal_property(property, value, user);
    };
    c.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) { return on_push_line(cols, cells, user); };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vterm_); }

int VtScreen::on_push_line(int columns, const void* cells, void* user) {
  auto* self = static_cast<VtScreen*>(user);
  self->history_.push_back(text_of(static_cast<const VTermScreenCell*>(cells), columns));
  return 1;
}

int VtScreen::on_terminal_property(int property, const void* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) {
    static_cast<VtScreen*>(user)->cursor_visible_ = static_cast<const VTermValue*>(value)->boolean != 0;
  }
  return 1;
}

void VtScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtScreen::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

VtCell VtScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
  VtCell out;
  out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.style = VtStyle{sgr_code(c.fg, false),  sgr_code(c.bg, true), c.attrs.bold != 0,
                      c.attrs.underline != 0, c.attrs.blink != 0,   c.attrs.reverse != 0};
  return out;
}

std::string VtScreen::row(int r) const {
  std::vector<VTermScreenCell> cells(static_cast<size_t>(columns_));
  for (int col = 0; col < columns_; ++col) vterm_screen_get_cell(screen_, VTermPos{r, col}, &cells[col]);
  return text_of(cells.data(), columns_);
}

int VtScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row;
}

int VtScreen::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col;
}

VtStyle VtScreen::current_style() const {
  VTermValue v{};
  VtStyle style;
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v);
  style.foreground = sgr_code(v.color, false);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v);
  style.background = sgr_code(v.color, true);
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &v);
  style.bold = v.boolean != 0;
  vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &v);
  style.underline = v.number != 0;
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &v);
  style.blink = v.boolean != 0;
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &v);
  style.reverse = v.boolean != 0;
  return style;
}

}  // namespace test
