// The host's printer behind LPT1: a file, a device, or the standard input of a command.
//
// The sink is opened at the first byte, so a PC whose program never prints creates nothing. An
// error opening or writing it is a printer error: I/O error and time-out in the status, and the
// reason in words from `finish`.
// - file:PATH is appended to, and created when missing.
// - device:PATH must exist and be a character device or a FIFO (a FIFO needs its reader).
// - command:COMMAND runs under /bin/sh, in a process group of its own that ends with the PC, with
//   no descriptor of the PC's but its three. Its standard output and error go to a file of the
//   PC's, never over the screen; when it fails, what it said is the printer's error.
#pragma once

#include <string>

#include "platform/devices/printer.h"

namespace pc {

// INT 17h's status from the lines a parallel or USB port reports (LPGETSTATUS: the port's status
// register, acknowledge and error active-low), and whether a byte may be sent: not to a printer
// that is off-line, out of paper or in error, where the driver would hold the byte, and the PC
// with it, until someone fixes the printer.
uint8_t status_of_port_lines(int lines);
bool port_takes_bytes(uint8_t status);

class HostPrinter : public Printer {
 public:
  enum class Kind { file, device, command };
  HostPrinter(Kind kind, std::string target);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  uint8_t write(uint8_t byte) override;
  uint8_t status() override;
  std::string finish() override;

 private:
  bool open();
  bool open_file();
  bool open_device();
  bool open_command();
  void fail(std::string reason);
  void reap_command(bool wait);
  uint8_t port_status() const;
  std::string command_output() const;

  Kind kind_;
  std::string target_;
  int fd_ = -1;
  int command_output_fd_ = -1;  // the command's standard output and error
  int child_ = -1;
  bool command_ended_ = false;
  bool failed_ = false;
  uint8_t failed_status_ = 0;  // the status bits of the failure
  std::string reason_;         // why the printer failed
};

}  // namespace pc
