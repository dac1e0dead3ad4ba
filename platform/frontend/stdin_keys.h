// Keys from a redirected standard input (a file or a pipe), as DOS reads them from one.
//
// Every byte is a key, with the scan code of the key that types it. A line may end in LF or in
// CR LF: either is one Enter (0Dh). Bytes from 80h are characters without a key (scan code 0).
// At the end of the input `wait` returns false, which the PC takes as the break key, so that no
// program waits forever on an input that has ended.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "platform/devices/keyboard.h"

namespace pc {

class StdinKeys : public KeySource {
 public:
  explicit StdinKeys(int fd = 0) : fd_(fd) {}

  // One key moves into the buffer per call and the rest wait here, so no byte of the input is
  // lost to the BIOS buffer's 15 places.
  void poll(Keyboard& keyboard) override;
  bool wait(Keyboard& keyboard) override;

 private:
  void read_input(int timeout_ms);
  void decode(std::span<const uint8_t> bytes);
  void deliver_key(Keyboard& keyboard);

  int fd_;
  std::deque<Key> keys_;
  bool after_cr_ = false;  // the last byte was a CR, so an LF now ends the same line
  bool ended_ = false;
};

}  // namespace pc
