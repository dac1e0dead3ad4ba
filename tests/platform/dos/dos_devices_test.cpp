// DOS's character devices opened by name (INT 21h 3Dh) and used through the handles they give.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/virtual_pc.h"

namespace pc {
namespace {

constexpr uint16_t NAME = 0x8000;  // in the program's data segment
constexpr uint16_t TEXT = 0x8100;

PcConfig with_ems(uint32_t kb) {
  PcConfig options;
  options.ems_kb = kb;
  return options;
}

Regs dos(Pc& pc, uint8_t function, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = pc.program_regs();
  r.set_ah(function);
  r.set_al(al);
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.interrupt(0x21, r);
  return r;
}

Regs open(Pc& pc, const std::string& name, uint8_t mode = 0) {
  Memory& m = pc.memory();
  for (size_t i = 0; i <= name.size(); ++i) {
    m.write8(Memory::linear(pc.data_segment(), static_cast<uint16_t>(NAME + i)), i < name.size() ? name[i] : 0);
  }
  return dos(pc, 0x3D, mode, 0, 0, NAME);
}

Regs write(Pc& pc, uint16_t handle, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    pc.memory().write8(Memory::linear(pc.data_segment(), static_cast<uint16_t>(TEXT + i)), text[i]);
  }
  return dos(pc, 0x40, 0, handle, static_cast<uint16_t>(text.size()), TEXT);
}

struct OpenCase {
  const char* name;
  uint8_t mode;
  uint32_t ems_kb;
  uint16_t error;  // 0: opens
};

TEST(DosDevices, DevicesOpenByNameInAnyDirectoryAndWithAnyExtension) {
  const OpenCase cases[] = {
      {"EMMXXXX0", 0, 2048, 0},    {"emmxxxx0", 0, 2048, 0}, {"C:\\DEV\\EMMXXXX0.SYS", 2, 2048, 0},
      {"EMMXXXX0", 0, 0, 2},  // no board, no manager, no device
      {"CON", 1, 2048, 0},         {"prn", 1, 2048, 0},      {"NUL", 0, 2048, 0},
      {"ZORAB07.DAT", 0, 2048, 2}, {"EMMXXXX", 0, 2048, 2},  {"EMMXXXX0", 3, 2048, 12},  // no such access mode
      {"EMMXXXX00", 0, 2048, 3},   {"NUL.", 0, 2048, 0},     {"C:NUL.TXT", 0, 2048, 0},
  };
  for (const OpenCase& c : cases) {
    VirtualPc vpc(with_ems(c.ems_kb));
    vpc.run(
        [&](Pc& pc, const Arguments&) {
          const Regs r = open(pc, c.name, c.mode);
          EXPECT_EQ(r.carry(), c.error != 0) << c.name;
          EXPECT_EQ(r.ax, c.error != 0 ? c.error : 5) << c.name;  // the first handle after the standard five
          return 0;
        },
        {"TEST"});
  }
}

TEST(DosDevices, AnOpenedDeviceHandleReachesItsDeviceUntilItIsClosed) {
  VirtualPc vpc;
  vpc.run(
      [](Pc& pc, const Arguments&) {
        const uint16_t con = open(pc, "CON", 1).ax;
        const uint16_t prn = open(pc, "PRN", 1).ax;
        const uint16_t emm = open(pc, "EMMXXXX0").ax;
        EXPECT_EQ(write(pc, con, "on screen").ax, 9);
        EXPECT_EQ(write(pc, prn, "on paper").ax, 8);
        const Regs read = dos(pc, 0x3F, 0, emm, 10, TEXT);
        EXPECT_FALSE(read.carry());
        EXPECT_EQ(read.ax, 0);
        for (const uint16_t h : {con, prn, emm}) EXPECT_FALSE(dos(pc, 0x3E, 0, h).carry());
        const Regs closed = write(pc, con, "lost");
        EXPECT_TRUE(closed.carry());
        EXPECT_EQ(closed.ax, 6);
        EXPECT_TRUE(dos(pc, 0x3E, 0, con).carry());
        return 0;
      },
      {"TEST"});
  EXPECT_EQ(vpc.row(0).substr(0, 10), "on screen ");
  EXPECT_EQ(vpc.printer().text(), "on paper");
}

TEST(DosDevices, TheHandleTableHoldsTwentyHandles) {
  VirtualPc vpc;
  vpc.run(
      [](Pc& pc, const Arguments&) {
        for (uint16_t h = 5; h < 20; ++h) EXPECT_EQ(open(pc, "NUL").ax, h);
        const Regs full = open(pc, "NUL");
        EXPECT_TRUE(full.carry());
        EXPECT_EQ(full.ax, 4);  // too many open files
        return 0;
      },
      {"TEST"});
}

// A program may move its handle table (PSP:34h) and give its size (PSP:32h). DOS adds the handle
// to the table's offset, so an entry past the end of the table's segment wraps to its start, and
// no handle reaches past the PC's memory.
TEST(DosDevices, AMovedHandleTableIsIndexedWithinItsSegment) {
  VirtualPc vpc;
  vpc.run(
      [](Pc& pc, const Arguments&) {
        Memory& m = pc.memory();
        const uint32_t psp = Memory::linear(pc.psp_segment(), 0);
        const FarPtr table{pc.data_segment(), 0xFFFE};
        for (uint16_t h = 0; h < 8; ++h) m.write8(Memory::linear(table.segment, table.offset + h), 0xFF);
        m.write8(Memory::linear(table.segment, 0x0001), 4);  // handle 3: the printer
        m.write_far(psp + 0x34, table);
        m.write16(psp + 0x32, 8);
        EXPECT_EQ(write(pc, 3, "wrapped").ax, 7);
        EXPECT_EQ(open(pc, "NUL").ax, 0);  // the first free entry, at the table's start
        EXPECT_EQ(m.read8(Memory::linear(table.segment, 0xFFFE)), 5);

        // The last handle of the largest table at the top of memory: its entry is FFFF:FFEE.
        m.write_far(psp + 0x34, FarPtr{0xFFFF, 0xFFF0});
        m.write16(psp + 0x32, 0xFFFF);
        m.write8(Memory::linear(0xFFFF, 0xFFEE), 4);
        EXPECT_EQ(write(pc, 0xFFFE, "top").ax, 3);
        m.write8(Memory::linear(0xFFFF, 0xFFEE), 0xFF);
        const Regs closed = dos(pc, 0x3E, 0, 0xFFFE);
        EXPECT_TRUE(closed.carry());
        EXPECT_EQ(closed.ax, 6);  // invalid handle
        return 0;
      },
      {"TEST"});
  EXPECT_EQ(vpc.printer().text(), "wrappedtop");
}

}  // namespace
}  // namespace pc
