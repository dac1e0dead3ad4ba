// What an outside program writes on its terminal, as the PC's text screen. A terminal emulator
// (libvterm, from its helper library: vterm_functions.h) the size of the text screen starts with what the screen shows
// and the cursor where the PC's is, so the program writes over the screen as a DOS program would; `show` copies its
// screen back into the video memory of the active page, with the cursor, so that the frontend
// (terminal or window) shows it and it stays there after the program ends.
//
// Colours go both ways between the PC's 16 and the terminal's first 16 (the same colours in
// another order), blink as blink; text in the terminal's default colours takes the attribute
// that was under the PC's cursor, bold makes a dark colour bright, reverse swaps the two, and
// any other colour is the nearest of the 16. A character the PC's code page lacks shows as '?'.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/devices/video_adapter.h"

struct VTerm;
struct VTermScreen;

namespace pc {

struct VtermFunctions;

class OutsideScreen {
 public:
  // Throws std::runtime_error when libvterm's helper library cannot be loaded.
  explicit OutsideScreen(VideoAdapter& video);
  ~OutsideScreen();
  OutsideScreen(const OutsideScreen&) = delete;
  OutsideScreen& operator=(const OutsideScreen&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The program's output.
  void write(std::span<const char> bytes);
  // What the terminal answers the program (a cursor position asked for, its attributes), for
  // the program's input.
  std::string take_replies();
  // The screen and the cursor into the video memory; nothing in a graphics mode.
  void show();

 private:
  static void collect_reply(const char* bytes, size_t length, void* self);
  void load_screen();

  VideoAdapter& video_;
  int rows_;
  int columns_;
  uint8_t page_;
  uint8_t default_attr_;  // the attribute under the PC's cursor at the start
  const VtermFunctions& vt_;
  VTerm* vterm_;
  VTermScreen* screen_;
  std::string replies_;
};

}  // namespace pc
