#include "platform/devices/printer.h"

namespace pc {

uint8_t CapturePrinter::write(uint8_t byte) {
  if (bytes_.size() >= capacity_) return status();
  bytes_.push_back(byte);
  return printer_status::READY;
}

uint8_t CapturePrinter::status() {
  return bytes_.size() < capacity_ ? printer_status::READY : printer_status::SELECTED | printer_status::OUT_OF_PAPER;
}

}  // namespace pc
