// The printer on LPT1: bytes out and the BIOS status byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// BIOS printer status bits (INT 17h, AH on return).
namespace printer_status {
inline constexpr uint8_t TIME_OUT = 0x01;
inline constexpr uint8_t IO_ERROR = 0x08;
inline constexpr uint8_t SELECTED = 0x10;
inline constexpr uint8_t OUT_OF_PAPER = 0x20;
inline constexpr uint8_t ACKNOWLEDGE = 0x40;
inline constexpr uint8_t NOT_BUSY = 0x80;
inline constexpr uint8_t READY = SELECTED | NOT_BUSY;
}  // namespace printer_status

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends one byte; returns the status after it (READY when it went out).
  virtual uint8_t write(uint8_t byte) = 0;
  virtual uint8_t status() = 0;
};

// Keeps every byte, for tests.
class CapturePrinter : public Printer {
 public:
  uint8_t write(uint8_t byte) override;
  uint8_t status() override { return printer_status::READY; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return {bytes_.begin(), bytes_.end()}; }

 private:
  std::vector<uint8_t> bytes_;
};

// Writes to a file (appending), a device, or the standard input of a command. The sink is opened
// at the first byte, so a PC whose program never prints creates nothing; an error opening or
// writing it is a printer error (I/O error and time-out in the status).
class HostPrinter : public Printer {
 public:
  enum class Kind { file, command };
  HostPrinter(Kind kind, std::string target);
  ~HostPrinter() override;
  uint8_t write(uint8_t byte) override;
  uint8_t status() override;

 private:
  bool open();
  Kind kind_;
  std::string target_;
  int fd_ = -1;
  int child_ = -1;
  bool failed_ = false;
};

}  // namespace pc
