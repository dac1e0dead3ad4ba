// DOS memory blocks (INT 21h 48h and 49h) from the chain of memory control blocks.
#include <gtest/gtest.h>

#include <vector>

#include "platform/virtual/virtual_pc.h"

namespace pc {
namespace {

constexpr uint16_t PARAGRAPHS_16K = 0x400;

Regs allocate(Pc& pc, uint16_t paragraphs) {
  Regs r = pc.program_regs();
  r.set_ah(0x48);
  r.bx = paragraphs;
  pc.interrupt(0x21, r);
  return r;
}

Regs release(Pc& pc, uint16_t segment) {
  Regs r = pc.program_regs();
  r.set_ah(0x49);
  r.es = segment;
  pc.interrupt(0x21, r);
  return r;
}

TEST(DosMemoryBlocks, SixteenBlocksOf16KComeFromTheChainUntilAFullArenaRefuses) {
  VirtualPc vpc;
  vpc.run(
      [](Pc& pc, const Arguments&) {
        const Memory& m = pc.memory();
        std::vector<uint16_t> blocks;
        for (int i = 0; i < 16; ++i) {
          const Regs r = allocate(pc, PARAGRAPHS_16K);
          EXPECT_FALSE(r.carry()) << "block " << i;
          blocks.push_back(r.ax);
          const uint32_t mcb = Memory::linear(static_cast<uint16_t>(r.ax - 1), 0);
          EXPECT_EQ(m.read8(mcb), 'M');
          EXPECT_EQ(m.read16(mcb + 1), pc.psp_segment());
          EXPECT_EQ(m.read16(mcb + 3), PARAGRAPHS_16K);
          if (i > 0) {
            EXPECT_EQ(r.ax, blocks[i - 1] + PARAGRAPHS_16K + 1);  // first fit: right after the last
          }
        }
        for (;;) {
          const Regs r = allocate(pc, PARAGRAPHS_16K);
          if (r.carry()) {
            EXPECT_EQ(r.ax, 8);  // insufficient memory
            EXPECT_LT(r.bx, PARAGRAPHS_16K);
            EXPECT_EQ(allocate(pc, r.bx).carry(), false);  // the largest block it named is there
            break;
          }
          blocks.push_back(r.ax);
          if (blocks.size() > 40) {
            ADD_FAILURE() << "conventional memory never ran out";
            break;
          }
        }
        for (const uint16_t b : blocks) EXPECT_FALSE(release(pc, b).carry());
        const Regs again = allocate(pc, 16 * PARAGRAPHS_16K);  // the freed blocks join up again
        EXPECT_FALSE(again.carry());
        EXPECT_EQ(again.ax, blocks[0]);
        const Regs bad = release(pc, static_cast<uint16_t>(again.ax + 1));
        EXPECT_TRUE(bad.carry());
        EXPECT_EQ(bad.ax, 9);  // not a block
        return 0;
      },
      {"TEST"});
}

}  // namespace
}  // namespace pc
