#include "services/printer.h"

#include <string>

#include "platform/pc.h"
#include "services/failure.h"
#include "services/number_format.h"

namespace services {

namespace {

constexpr uint8_t DOS_WRITE_HANDLE = 0x40;
constexpr uint16_t PRINTER_HANDLE = 4;  // DOS's standard printer, PRN

}  // namespace

void PrinterChannel::set_width(int width) {
  if (width < 1 || width > PRINTER_NO_BREAK)
    end_program(pc_, "Printer width must be 1 to 255: " + std::to_string(width));
  width_ = width;
}

void PrinterChannel::send(std::string_view bytes) {
  if (bytes.empty()) return;
  pc::StackFrame buffer(pc_, static_cast<uint16_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i)
    pc_.memory().write8(buffer.linear() + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
  pc::Regs r = pc_.program_regs();
  r.set_ah(DOS_WRITE_HANDLE);
  r.bx = PRINTER_HANDLE;
  r.cx = static_cast<uint16_t>(bytes.size());
  r.ds = buffer.address().segment;
  r.dx = buffer.address().offset;
  pc_.interrupt(0x21, r);
  if (r.carry() || r.ax != bytes.size()) end_program(pc_, PRINTER_NOT_READY_MESSAGE);
}

void PrinterChannel::put(char c) {
  if (width_ != PRINTER_NO_BREAK && column_ >= width_) {
    send("\r\n");
    column_ = 0;
  }
  send(std::string_view(&c, 1));
  ++column_;
}

void PrinterChannel::print(std::string_view text, bool keep_open) {
  const int length = static_cast<int>(text.size());
  if (width_ != PRINTER_NO_BREAK && column_ > 0 && column_ + length > width_ && length <= width_) {
    send("\r\n");
    column_ = 0;
  }
  for (const char c : text) put(c);
  if (!keep_open) {
    send("\r\n");
    column_ = 0;
  }
}

void PrinterChannel::print(float number, bool keep_open) { print(number_item(number), keep_open); }

}  // namespace services
