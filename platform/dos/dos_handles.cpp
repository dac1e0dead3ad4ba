// DOS file handles (functions 3Ch to 46h). Handles 0 to 4 are the standard devices: input,
// output, error (the console), auxiliary and printer.
#include <algorithm>
#include <string>

#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint16_t ERROR_INVALID_HANDLE = 6;
constexpr uint16_t ERROR_ACCESS_DENIED = 5;

void write_handle(Pc& pc, Regs& r) {
  std::string data(r.cx, '\0');
  for (uint16_t i = 0; i < r.cx; ++i) data[i] = static_cast<char>(pc.memory().read8(Memory::linear(r.ds, static_cast<uint16_t>(r.dx + i))));
  switch (r.bx) {
    case 1:
    case 2: dos_console_write(pc, data); break;
    case 4:
      for (const char c : data) pc.printer().write(static_cast<uint8_t>(c));
      break;
    case 3: break;  // no serial port: the bytes go nowhere
    default: return dos_fail(r, ERROR_INVALID_HANDLE);
  }
  dos_ok(r);
  r.ax = r.cx;
}

// Reading the console by handle is DOS's cooked line input: the line and its CR LF.
void read_console(Pc& pc, Regs& r) {
  StackFrame frame(pc, 130);
  Regs line = pc.program_regs();
  pc.memory().write8(frame.linear(), 128);
  pc.memory().write8(frame.linear() + 1, 0);
  line.ds = frame.address().segment;
  line.dx = frame.address().offset;
  dos_buffered_input(pc, line);
  dos_console_write(pc, '\n');
  const uint8_t typed = pc.memory().read8(frame.linear() + 1);
  std::string text;
  for (uint8_t i = 0; i < typed; ++i) text += static_cast<char>(pc.memory().read8(frame.linear() + 2 + i));
  text += "\r\n";
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), r.cx));
  for (uint16_t i = 0; i < n; ++i) pc.memory().write8(Memory::linear(r.ds, static_cast<uint16_t>(r.dx + i)), static_cast<uint8_t>(text[i]));
  dos_ok(r);
  r.ax = n;
}

}  // namespace

void dos_handle_services(Pc& pc, Regs& r) {
  switch (r.ah()) {
    case 0x3E:  // close: the standard devices stay open
      if (r.bx <= 4) return dos_ok(r);
      return dos_fail(r, ERROR_INVALID_HANDLE);
    case 0x3F:  // read
      if (r.bx == 0) return read_console(pc, r);
      return dos_fail(r, r.bx <= 4 ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    case 0x40:  // write
      return write_handle(pc, r);
    default:
      return dos_fail(r, ERROR_INVALID_HANDLE);
  }
}

}  // namespace pc
