// Print screen (INT 05h) and the host printer sinks behind LPT1.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/bios/bios_services.h"
#include "platform/virtual/virtual_pc.h"

namespace pc {
namespace {

constexpr uint32_t PRINT_SCREEN_STATUS = 0x500;

std::string file_text(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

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

TEST(HostPrinter, AppendsToItsFileAndReportsAPrinterThatCannotBeReached) {
  const std::string path = ::testing::TempDir() + "host_printer_test.prn";
  std::remove(path.c_str());
  {
    HostPrinter printer(HostPrinter::Kind::file, path);
    EXPECT_EQ(printer.write('a'), printer_status::READY);
  }
  {
    HostPrinter printer(HostPrinter::Kind::file, path);
    EXPECT_EQ(printer.write('b'), printer_status::READY);
  }
  EXPECT_EQ(file_text(path), "ab");
  std::remove(path.c_str());

  HostPrinter missing(HostPrinter::Kind::file, "/nonexistent/directory/lpt1.prn");
  EXPECT_NE(missing.write('x') & printer_status::IO_ERROR, 0);
  EXPECT_NE(missing.status() & printer_status::IO_ERROR, 0);
}

TEST(HostPrinter, FeedsACommandsStandardInput) {
  const std::string path = ::testing::TempDir() + "host_printer_command.prn";
  {
    HostPrinter printer(HostPrinter::Kind::command, "cat > " + path);
    for (const char c : std::string("LPT1\r\n")) EXPECT_EQ(printer.write(static_cast<uint8_t>(c)), printer_status::READY);
  }  // the command has its end of input and has been waited for
  EXPECT_EQ(file_text(path), "LPT1\r\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace pc
