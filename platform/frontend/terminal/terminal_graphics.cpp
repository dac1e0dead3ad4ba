#include "platform/frontend/terminal/terminal_graphics.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/frontend/screenshot.h"
#include "platform/frontend/terminal/block_picture.h"
#include "platform/frontend/terminal/sixel.h"

namespace pc {

namespace {

constexpr std::string_view HIDE_CURSOR_AND_CLEAR = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view RESET_STYLE = "\x1b[0m";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
constexpr std::string_view UPPER_HALF_BLOCK = "\xE2\x96\x80";

void put_colours(Rgb top, Rgb bottom, TerminalWriter& out) {
  char sgr[48];
  const int n = std::snprintf(sgr, sizeof sgr, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", top.red, top.green, top.blue,
                              bottom.red, bottom.green, bottom.blue);
  out.put(std::string_view(sgr, static_cast<size_t>(n)));
}

}  // namespace

bool TerminalGraphics::same_picture(const Frame& frame) const {
  return shown_ && frame.mode == shown_->mode && frame.colour_burst == shown_->colour_burst &&
         frame.palette == shown_->palette && frame.pixels == shown_->pixels;
}

void TerminalGraphics::update_png(const Frame& frame, Clock::time_point now, bool at_end) {
  if (!png_stale_) return;
  if (!at_end && !png_path_.empty() && now - png_written_ < PNG_INTERVAL) return;
  try {
    // A graphics frame draws no characters: the font's glyphs are not needed.
    const CharacterGenerator no_glyphs;
    if (png_path_.empty()) {
      png_path_ = save_screenshot(dir_, frame, no_glyphs);
    } else {
      write_png(png_path_, monitor_picture(frame, no_glyphs));
    }
    png_note_ = "Exact picture: " + png_path_;
  } catch (const std::exception& e) {
    png_note_ = e.what();
  }
  png_stale_ = false;
  png_written_ = now;
}

void TerminalGraphics::draw_sixel(const Frame& frame, TerminalWriter& out) {
  out.put(HIDE_CURSOR_AND_CLEAR);
  out.put(encode_sixel(graphics_picture(frame)));
}

int TerminalGraphics::draw_blocks(const Frame& frame, TerminalSize size, TerminalWriter& out) {
  const BlockPicture picture = block_picture(frame, size.columns, std::max(1, size.rows - 1));
  out.put(HIDE_CURSOR_AND_CLEAR);
  for (int row = 0; row < picture.rows; ++row) {
    out.move_to(row, 0);
    bool styled = false;
    BlockPicture::Cell last{};
    for (int col = 0; col < picture.columns; ++col) {
      const BlockPicture::Cell cell = picture.at(row, col);
      if (!styled || cell.top != last.top || cell.bottom != last.bottom) {
        put_colours(frame.rgb(cell.top), frame.rgb(cell.bottom), out);
        styled = true;
        last = cell;
      }
      out.put(UPPER_HALF_BLOCK);
    }
    out.put(RESET_STYLE);
  }
  const int note_row = std::min(picture.rows, size.rows - 1);
  out.move_to(note_row, 0);
  out.put(std::string_view(png_note_).substr(0, static_cast<size_t>(size.columns)));
  return note_row + 1;
}

void TerminalGraphics::draw(const Frame& frame, TerminalSize size, bool sixel, TerminalWriter& out,
                            Clock::time_point now) {
  const bool same = valid_ && same_picture(frame);
  if (!same) png_stale_ = true;
  std::string note_before = png_note_;
  if (!sixel) update_png(frame, now, false);
  if (same && size == shown_size_ && sixel == shown_sixel_ && note_before == png_note_) return;
  if (sixel) {
    draw_sixel(frame, out);
  } else {
    draw_blocks(frame, size, out);
  }
  if (shown_) {
    *shown_ = frame;
  } else {
    shown_ = std::make_unique<Frame>(frame);
  }
  shown_size_ = size;
  shown_sixel_ = sixel;
  valid_ = true;
}

void TerminalGraphics::finish(const Frame& frame, TerminalSize size, bool sixel, TerminalWriter& out) {
  if (!valid_ || !same_picture(frame)) png_stale_ = true;
  if (sixel) {
    draw_sixel(frame, out);
    out.put(RESET_STYLE);
    out.put("\r\n");
  } else {
    update_png(frame, Clock::now(), true);
    const int below = draw_blocks(frame, size, out);
    if (below < size.rows) {
      out.move_to(below, 0);
    } else {
      out.put("\r\n");
    }
  }
  out.put(SHOW_CURSOR);
  invalidate();
}

}  // namespace pc
