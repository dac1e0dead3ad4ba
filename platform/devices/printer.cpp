#include "platform/devices/printer.h"

#include "platform/printable_text.h"

namespace pc {

std::string printer_error(const std::string& setting, const std::string& reason) {
  return "printer error on LPT1 (" + printable_text(setting) + "): " + reason;
}

uint8_t CapturePrinter::write(uint8_t byte) {
  if (bytes_.size() >= capacity_) return status() | printer_status::TIME_OUT;
  bytes_.push_back(byte);
  return printer_status::READY;
}

uint8_t CapturePrinter::status() { return bytes_.size() < capacity_ ? printer_status::READY : refusal_; }

}  // namespace pc
