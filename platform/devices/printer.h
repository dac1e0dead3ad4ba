// The printer on LPT1: bytes out and the BIOS status byte.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Readies the printer for a new job (INT 17h function 1); returns the status after it.
  virtual uint8_t initialise() { return status(); }
  // Ends the printer's work when the PC is done with it (a command gets its end of input and is
  // waited for). Returns what went wrong with the printer in the PC's words, empty when nothing.
  virtual std::string finish() { return {}; }
};

// What `Printer::finish` says when the printer behind the `printer` setting `setting` failed,
// for the reason `reason`.
std::string printer_error(const std::string& setting, const std::string& reason);

// Keeps every byte, for tests.
class CapturePrinter : public Printer {
 public:
  uint8_t write(uint8_t byte) override;
  uint8_t status() override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The paper runs out after `bytes` more bytes: the printer then takes none.
  void run_out_after(size_t bytes) { stop_after(bytes, SELECTED_OUT_OF_PAPER); }
  // The printer is switched off-line after `bytes` more bytes.
  void go_off_line_after(size_t bytes) { stop_after(bytes, OFF_LINE); }
  std::string text() const { return {bytes_.begin(), bytes_.end()}; }

 private:
  static constexpr uint8_t SELECTED_OUT_OF_PAPER = printer_status::SELECTED | printer_status::OUT_OF_PAPER;
  static constexpr uint8_t OFF_LINE = printer_status::NOT_BUSY | printer_status::IO_ERROR;
  void stop_after(size_t bytes, uint8_t refusal) {
    capacity_ = bytes_.size() + bytes;
    refusal_ = refusal;
  }

  std::vector<uint8_t> bytes_;
  size_t capacity_ = SIZE_MAX;
  uint8_t refusal_ = SELECTED_OUT_OF_PAPER;  // the status once the capacity is reached
};

}  // namespace pc
