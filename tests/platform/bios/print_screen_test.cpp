// Print screen (INT 05h): the text screen on the printer.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios/bios_services.h"
#include "platform/machine/virtual_pc.h"

namespace pc {
namespace {

constexpr uint32_t PRINT_SCREEN_STATUS = 0x500;

TEST(PrintScreen, PrintsEveryRowOfTheTextScreenWithItsLineEnds) {
  VirtualPc vpc;
  vpc.run(
      [](Pc& pc, const Arguments&) {
        pc.video().put_cell(0, 0, 0, {'A', 0x1E});
        pc.video().put_cell(0, 24, 79, {'Z', 0x70});
        Regs r = pc.program_regs();
        pc.interrupt(0x05, r);
        EXPECT_EQ(pc.memory().read8(PRINT_SCREEN_STATUS), 0);
        return 0;
      },
      {"TEST"});
  std::string expected = "\r\n";
  for (int row = 0; row < 25; ++row) {
    std::string line(80, ' ');
    if (row == 0) line[0] = 'A';
    if (row == 24) line[79] = 'Z';
    expected += line + "\r\n";
  }
  EXPECT_EQ(vpc.printer().text(), expected);
}

}  // namespace
}  // namespace pc
