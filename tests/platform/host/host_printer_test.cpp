// The host's printer sinks behind LPT1: a file, a device, a command; the status each gives, and a
// real port's status from its lines.
#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

using test::file_text;

// A real port's status lines as INT 17h reports them (acknowledge and error turned round, the
// three low bits not lines at all), and whether the PC sends a byte to it.
TEST(PrinterPort, TheStatusOfARealPortFollowsItsLines) {
  const struct {
    const char* what;
    int lines;
    uint8_t status;
    bool takes_bytes;
  } cases[] = {
      {"healthy and idle", 0xD8, 0x90, true},
      {"the low bits are no lines", 0xDF, 0x90, true},
      {"busy", 0x58, 0x10, true},
      {"acknowledging a byte", 0x98, 0xD0, true},
      {"out of paper", 0xF8, 0xB0, false},
      {"off-line", 0xC8, 0x80, false},
      {"off-line with its error line", 0xC0, 0x88, false},
      {"in error", 0xD0, 0x98, false},
      {"out of paper and in error", 0xF0, 0xB8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(status_of_port_lines(c.lines), c.status);
    EXPECT_EQ(port_takes_bytes(status_of_port_lines(c.lines)), c.takes_bytes);
  }
}

TEST(HostPrinter, AppendsToItsFileCreatedWhenMissing) {
  const test::TempDir dir;
  const std::string path = dir.file("lpt1.prn");
  for (const char c : {'a', 'b'}) {
    HostPrinter printer(HostPrinter::Kind::file, path);
    EXPECT_EQ(printer.write(static_cast<uint8_t>(c)), printer_status::READY);
    EXPECT_EQ(printer.finish(), "");
  }
  EXPECT_EQ(file_text(path), "ab");
}

// A FIFO in the test's directory, with a reader when asked (opened before the printer is).
struct Fifo {
  Fifo(const test::TempDir& dir, bool with_reader) : path(dir.file("fifo")) {
    mkfifo(path.c_str(), 0600);
    if (with_reader) reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~Fifo() {
    if (reader >= 0) close(reader);
  }
  std::string read_all() const {
    char buffer[64];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, n) : std::string();
  }
  std::string path;
  int reader = -1;
};

TEST(HostPrinter, ADeviceOrACommandTakesTheBytes) {
  const test::TempDir dir;
  const Fifo fifo(dir, true);
  const std::string copy = dir.file("copy.prn");
  const struct {
    HostPrinter::Kind kind;
    std::string target;
    std::function<std::string()> printed;
  } cases[] = {
      {HostPrinter::Kind::device, "/dev/null", [] { return "LPT1\r\n"; }},
      {HostPrinter::Kind::device, fifo.path, [&] { return fifo.read_all(); }},
      {HostPrinter::Kind::command, "cat > " + copy, [&] { return file_text(copy); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    HostPrinter printer(c.kind, c.target);
    for (const char ch : std::string("LPT1\r\n"))
      EXPECT_EQ(printer.write(static_cast<uint8_t>(ch)), printer_status::READY);
    EXPECT_EQ(printer.finish(), "");  // a command has its end of input and has been waited for
    EXPECT_EQ(c.printed(), "LPT1\r\n");
  }
}

// Each sink that cannot take the bytes is a printer error with its reason, and nothing of it
// reaches the terminal: no file made in a device's place, no shell error on standard error.
TEST(HostPrinter, ASinkThatCannotBeReachedIsAPrinterErrorWithItsReason) {
  const test::TempDir dir;
  const Fifo fifo(dir, false);
  const std::string plain = dir.file("plain.prn");
  std::ofstream(plain) << "kept";
  const struct {
    HostPrinter::Kind kind;
    std::string target;
    bool refused_at_once;  // a command may take the first byte before it fails
    std::string reason;
  } cases[] = {
      {HostPrinter::Kind::file, dir.file("no/such/directory/lpt1.prn"), true,
       "cannot open it: No such file or directory"},
      {HostPrinter::Kind::device, dir.file("lpt9"), true, "cannot open it: No such file or directory"},
      {HostPrinter::Kind::device, plain, true, "a regular file, not a character device or a FIFO"},
      {HostPrinter::Kind::device, fifo.path, true, "no program reads the FIFO"},
      {HostPrinter::Kind::command, "kw-no-such-printer-command", false, "kw-no-such-printer-command: not found"},
      {HostPrinter::Kind::command, "exit 3", false, "the command ended with status 3"},
      {HostPrinter::Kind::command, "echo out of paper; exit 1", false, ": out of paper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    testing::internal::CaptureStderr();
    HostPrinter printer(c.kind, c.target);
    const uint8_t after_write = printer.write('x');
    const std::string error = printer.finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (c.refused_at_once) {
      EXPECT_NE(after_write & printer_status::IO_ERROR, 0);
    }
    EXPECT_NE(printer.status() & printer_status::IO_ERROR, 0);
    EXPECT_EQ(error.rfind("printer error on LPT1 (", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("lpt9")));
  EXPECT_EQ(file_text(plain), "kept");
}

// A printer command gets the PC's nothing but its three standard descriptors (a descriptor the
// PC holds without close-on-exec stays behind) and runs as the leader of a process group of its
// own, which the PC ends with itself.
TEST(HostPrinter, ACommandGetsOnlyItsStandardDescriptorsInAProcessGroupOfItsOwn) {
  const test::TempDir dir;
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  HostPrinter printer(HostPrinter::Kind::command,
                      "cat > /dev/null; ls /proc/self/fd > '" + dir.file("fds") + "'; " +
                          "test \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$ && echo leader > '" + dir.file("group") + "'");
  EXPECT_EQ(printer.write('x'), printer_status::READY);
  EXPECT_EQ(printer.finish(), "");
  ::close(held);
  EXPECT_EQ(file_text(dir.file("fds")), "0\n1\n2\n3\n") << "3 is ls's own listing of the directory";
  EXPECT_EQ(file_text(dir.file("group")), "leader\n");
}

// A full disk is an I/O error of a printer that is still selected; a command that has ended is
// not selected, and one that stopped reading fails the byte.
TEST(PrinterPort, AHostSinkThatTakesNoMoreSaysSoInItsStatus) {
  HostPrinter full(HostPrinter::Kind::file, "/dev/full");
  EXPECT_EQ(full.status(), printer_status::READY);
  EXPECT_EQ(full.write('x'), printer_status::READY | printer_status::IO_ERROR | printer_status::TIME_OUT);
  EXPECT_EQ(full.status(), printer_status::READY | printer_status::IO_ERROR);
  EXPECT_NE(full.finish().find("No space left on device"), std::string::npos);

  HostPrinter ended(HostPrinter::Kind::command, "head -c 1 > /dev/null");  // reads one byte, then ends
  EXPECT_EQ(ended.write('x'), printer_status::READY);
  uint8_t status = ended.status();
  for (int i = 0; i < 500 && status == printer_status::READY; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    status = ended.status();
  }
  EXPECT_EQ(status, printer_status::NOT_BUSY | printer_status::IO_ERROR);
  EXPECT_EQ(ended.write('y'), printer_status::NOT_BUSY | printer_status::IO_ERROR | printer_status::TIME_OUT);
  EXPECT_NE(ended.finish(), "");
}

}  // namespace
}  // namespace pc
