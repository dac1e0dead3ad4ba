#include "platform/devices/printer.h"

namespace pc {

uint8_t CapturePrinter::write(uint8_t byte) {
  if (bytes_.size() >= capacity_) return status() | printer_status::TIME_OUT;
  bytes_.push_back(byte);
  return printer_status::READY;
}

uint8_t CapturePrinter::status() { return bytes_.size() < capacity_ ? printer_status::READY : refusal_; }

}  // namespace pc
