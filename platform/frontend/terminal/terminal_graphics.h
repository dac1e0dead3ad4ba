// The graphics screen on a terminal. A terminal with sixel graphics shows the 640 x 200 screen
// as one sixel picture at the monitor's 4:3 shape (640 x 480). Any other gets the half-block
// picture that fits it and, on the line below, where the exact picture was written as a PNG:
// rewritten at most once a second while the picture changes, and for the last frame at the end.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/devices/video_frame.h"
#include "platform/frontend/terminal/terminal_renderer.h"
#include "platform/frontend/terminal/terminal_writer.h"

namespace pc {

class TerminalGraphics {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds PNG_INTERVAL{1};

  explicit TerminalGraphics(std::string screenshot_dir) : dir_(std::move(screenshot_dir)) {}

  // Draws the graphics frame when it differs from the one drawn last (or the terminal changed).
  void draw(const Frame& frame, TerminalSize size, bool sixel, TerminalWriter& out, Clock::time_point now);
  // The last frame: drawn whole, the PNG brought up to date, the cursor visible below the picture.
  void finish(const Frame& frame, TerminalSize size, bool sixel, TerminalWriter& out);
  // The terminal's contents are unknown: the next frame draws all.
  void invalidate() { valid_ = false; }
  // Where the exact picture is (empty before the first was written).
  const std::string& png_path() const { return png_path_; }

 private:
  bool same_picture(const Frame& frame) const;
  void update_png(const Frame& frame, Clock::time_point now, bool at_end);
  void draw_sixel(const Frame& frame, TerminalWriter& out);
  // Returns the terminal row below the picture's note line.
  int draw_blocks(const Frame& frame, TerminalSize size, TerminalWriter& out);

  std::string dir_;
  std::string png_path_;
  std::string png_note_;
  bool png_stale_ = true;
  Clock::time_point png_written_{};

  std::unique_ptr<Frame> shown_;  // made by the first graphics frame: most runs show none
  TerminalSize shown_size_;
  bool shown_sixel_ = false;
  bool valid_ = false;
};

}  // namespace pc
