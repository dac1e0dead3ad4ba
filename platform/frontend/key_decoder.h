// Turns the bytes a terminal sends into PC keys.
//
// A terminal sends most keys as one byte, the cursor, editing and function keys as escape
// sequences, Alt with a key as ESC followed by that key, and characters beyond ASCII as UTF-8.
// The decoder keeps an unfinished sequence between calls, because a read may end in the middle
// of one. Time is the caller's business: the Esc key itself sends a lone ESC, which only the
// silence after it tells apart from the start of a sequence, so the caller calls `flush` when
// no byte has followed for a moment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/devices/keyboard.h"

namespace pc {

class KeyDecoder {
 public:
  // Decodes `bytes` and appends the keys they finish to `out`.
  void feed(std::span<const uint8_t> bytes, std::vector<Key>& out);
  // True while an unfinished sequence waits for more bytes.
  bool pending() const { return length_ > 0; }
  // No more bytes came in time: a lone ESC is the Esc key, ESC [ and ESC O are the keys they
  // would be without a sequence (Esc then [, Alt+O), and a longer unfinished sequence or UTF-8
  // character is dropped.
  void flush(std::vector<Key>& out);

 private:
  // A sequence longer than this is garbage, not a key; it is read to its end and dropped.
  static constexpr size_t MAX_SEQUENCE_BYTES = 16;

  void feed_byte(uint8_t byte, std::vector<Key>& out);
  void start(uint8_t byte, std::vector<Key>& out);
  void after_escape(uint8_t byte, std::vector<Key>& out);
  void in_control_sequence(uint8_t byte, std::vector<Key>& out);
  void in_utf8(uint8_t byte, std::vector<Key>& out);
  void finish_control_sequence(std::vector<Key>& out);
  void push(uint8_t byte);
  void reset() {
    length_ = 0;
    overlong_ = false;
  }

  std::array<uint8_t, MAX_SEQUENCE_BYTES> sequence_{};
  size_t length_ = 0;
  bool overlong_ = false;
  size_t utf8_length_ = 0;  // bytes the UTF-8 character being read has in all
};

}  // namespace pc
