// What the terminal is to show: the adapter's active text page, its cursor and the colours its
// attributes mean, read in one go so that drawing works on one consistent picture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/devices/video_adapter.h"

namespace pc {

struct TerminalImage {
  static constexpr int ROWS = VideoAdapter::ROWS;
  static constexpr int MAX_COLUMNS = 80;

  AdapterType type = AdapterType::colour;
  int columns = MAX_COLUMNS;  // 40 or 80
  std::array<Cell, ROWS * MAX_COLUMNS> cells{};
  CursorPos cursor;
  bool cursor_visible = true;

  Cell at(int row, int col) const { return cells[row * MAX_COLUMNS + col]; }
  Cell& at(int row, int col) { return cells[row * MAX_COLUMNS + col]; }
  friend bool operator==(const TerminalImage&, const TerminalImage&) = default;
};

// Reads the adapter's active page into `image`. A terminal cannot show the graphics modes, so
// for them the image is a blank screen whose top row says so. Reads memory only: safe in a
// signal handler.
void capture_image(const VideoAdapter& adapter, TerminalImage& image);

}  // namespace pc
