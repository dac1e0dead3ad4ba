/*
 * Text is formatted in full first, its line ends are widened, and the bytes are then copied in
 * pieces to a buffer on the program's stack, from which INT 21h writes them.
 */
#include "common/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/pc.h"

namespace kw {

namespace {

constexpr uint8_t DOS_WRITE_HANDLE = 0x40;
constexpr uint16_t STANDARD_OUTPUT = 1;
// The size of the program's output buffer, as a C runtime's stdout buffer would be.
constexpr uint16_t BUFFER_BYTES = 128;

void write_standard_output(pc::Pc& pc, std::string_view bytes) {
  pc::StackFrame buffer(pc, BUFFER_BYTES);
  for (size_t done = 0; done < bytes.size();) {
    // Longer text takes several calls: 300 bytes go out as 128, 128 and 44, and empty text makes
    // no call.
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(BUFFER_BYTES, bytes.size() - done));
    for (uint16_t i = 0; i < n; ++i) pc.memory().write8(buffer.linear() + i, static_cast<uint8_t>(bytes[done + i]));
    pc::Regs r = pc.program_regs();
    r.set_ah(DOS_WRITE_HANDLE);
    r.bx = STANDARD_OUTPUT;
    r.cx = n;
    r.ds = buffer.address().segment;
    r.dx = buffer.address().offset;
    pc.interrupt(0x21, r);
    done += n;
  }
}

}  // namespace

void dos_write(pc::Pc& pc, std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    // A CR is added even after an existing one, so "\r\n" comes out as CR CR LF.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  write_standard_output(pc, bytes);
}

int dos_printf(pc::Pc& pc, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the formatting pass needs a copy taken beforehand.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(length));
  dos_write(pc, text);
  return length;
}

}  // namespace kw
