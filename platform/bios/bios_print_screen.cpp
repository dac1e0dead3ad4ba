// INT 05h: print the text screen on the printer.
#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint8_t PRINTING = 0x01;
constexpr uint8_t FAILED = 0xFF;

}  // namespace

void bios_print_screen(Pc& pc, Regs&) {
  Memory& m = pc.memory();
  if (m.read8(bda::PRINT_SCREEN_STATUS_LINEAR) == PRINTING) return;  // one at a time
  m.write8(bda::PRINT_SCREEN_STATUS_LINEAR, PRINTING);
  const VideoAdapter& v = pc.video();
  Printer& printer = pc.printer();
  const uint8_t error_bits = printer_status::IO_ERROR | printer_status::TIME_OUT;
  bool ok = (printer.write('\r') & error_bits) == 0 && (printer.write('\n') & error_bits) == 0;
  for (int row = 0; ok && row < v.rows(); ++row) {
    for (int col = 0; ok && col < v.columns(); ++col) {
      ok = (printer.write(v.cell(v.active_page(), row, col).ch) & error_bits) == 0;
    }
    ok = ok && (printer.write('\r') & error_bits) == 0 && (printer.write('\n') & error_bits) == 0;
  }
  m.write8(bda::PRINT_SCREEN_STATUS_LINEAR, ok ? 0 : FAILED);
}

}  // namespace pc
