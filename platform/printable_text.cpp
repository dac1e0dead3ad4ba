/*
 * Rewrites bytes for display, taking one backslash, one ASCII character, one whole UTF-8 character
 * or one unprintable byte in each pass. A helper result of 0 sends just the first byte to the hex
 * escape, so decoding starts again at the very next byte.
 */
#include "platform/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace pc {

namespace {

// The length of the well-formed UTF-8 character at `s` of a printable code point (U+00A0 up),
// or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t printable_utf8_length(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  static constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 AF decodes to 2Fh, below the 800h that three bytes must reach, and is refused. C2 85
  // gives 85h, a C1 control that the A0h test refuses.
  if (code < SMALLEST[length] || code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string printable_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    // Doubling keeps a literal \x1B in the input distinct from an escaped byte 1Bh.
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (const size_t length = printable_utf8_length(bytes.substr(i)); length != 0) {
      out += bytes.substr(i, length);
      i += length;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      ++i;
    }
  }
  return out;
}

}  // namespace pc
