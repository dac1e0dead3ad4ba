#include "platform/devices/printer.h"

namespace pc {

uint8_t CapturePrinter::write(uint8_t byte) {
  bytes_.push_back(byte);
  return printer_status::READY;
}

}  // namespace pc
