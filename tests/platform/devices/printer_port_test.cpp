// The printer port: INT 17h over the virtual printer and the BIOS data area's LPT1 entries.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/bios_data_area.h"
#include "platform/machine/virtual_pc.h"

namespace pc {
namespace {

uint8_t int17(Pc& pc, uint8_t function, uint8_t al = 0, uint16_t port = 0) {
  Regs r = pc.program_regs();
  r.set_ah(function);
  r.set_al(al);
  r.dx = port;
  pc.interrupt(0x17, r);
  return r.ah();
}

TEST(PrinterPort, Int17hPrintsAndReportsTheStatus) {
  VirtualPc vpc;
  vpc.printer().run_out_after(2);
  std::vector<uint8_t> statuses;
  vpc.run(
      [&](Pc& pc, const Arguments&) {
        EXPECT_EQ(pc.memory().read16(Memory::linear(bda::SEGMENT, bda::LPT1_PORT)), 0x378);
        EXPECT_EQ(pc.memory().read8(Memory::linear(bda::SEGMENT, bda::LPT1_TIME_OUT)), 20);
        statuses = {int17(pc, 0x01),      int17(pc, 0x02), int17(pc, 0x00, 'O'),  int17(pc, 0x00, 'K'),
                    int17(pc, 0x00, '!'), int17(pc, 0x02), int17(pc, 0x02, 0, 1), int17(pc, 0x00, 'x', 2)};
        return 0;
      },
      {"TEST"});
  EXPECT_EQ(statuses, (std::vector<uint8_t>{0x90, 0x90, 0x90, 0x90, 0x31, 0x30, 0x01, 0x01}));
  EXPECT_EQ(vpc.printer().text(), "OK");

  VirtualPc off_line;
  off_line.printer().go_off_line_after(0);
  off_line.run(
      [&](Pc& pc, const Arguments&) {
        statuses = {int17(pc, 0x00, 'x'), int17(pc, 0x02)};
        return 0;
      },
      {"TEST"});
  EXPECT_EQ(statuses, (std::vector<uint8_t>{0x89, 0x88}));  // not selected, error, time-out
  EXPECT_EQ(off_line.printer().text(), "");
}

}  // namespace
}  // namespace pc
