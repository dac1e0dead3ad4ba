// The PC's own printer: a virtual dot-matrix printer that lays the bytes out on paper
// (DotMatrixInterpreter) and, when its work ends, writes the sheets as a document.
// - pdf:PATH: one PDF, a page a sheet, replacing the file;
// - png:DIR: one PNG a sheet, DIR/page-0001.png, page-0002.png, ... (DIR made when missing).
// A note of the codes it did not understand follows the last sheet. It is always ready, as a
// printer with paper enough; a document that cannot be written is the printer error `finish`
// reports. A job that sent no byte writes nothing.
#pragma once

#include <string>

#include "platform/devices/printer.h"
#include "platform/page_printer/dot_matrix.h"

namespace pc {

class PagePrinter : public Printer {
 public:
  enum class Output { pdf, png };
  PagePrinter(Output output, std::string target, PaperKind paper);
  ~PagePrinter() override;  // a job not finished yet is written now
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  uint8_t write(uint8_t byte) override;
  uint8_t status() override { return printer_status::READY; }
  uint8_t initialise() override;
  std::string finish() override;

 private:
  std::string write_document();

  Output output_;
  std::string target_;
  DotMatrixInterpreter interpreter_;
  bool finished_ = false;
  std::string error_;  // what `finish` found, said again if it is asked again
};

}  // namespace pc
