#include "platform/machine/configured_printer.h"

#include "platform/host/host_printer.h"
#include "platform/page_printer/page_printer.h"

namespace pc {

std::unique_ptr<Printer> configured_printer(const PrinterBacking& printer, PaperKind paper) {
  using Kind = PrinterBacking::Kind;
  switch (printer.kind) {
    case Kind::pdf: return std::make_unique<PagePrinter>(PagePrinter::Output::pdf, printer.target, paper);
    case Kind::png: return std::make_unique<PagePrinter>(PagePrinter::Output::png, printer.target, paper);
    case Kind::file: return std::make_unique<HostPrinter>(HostPrinter::Kind::file, printer.target);
    case Kind::device: return std::make_unique<HostPrinter>(HostPrinter::Kind::device, printer.target);
    case Kind::command: return std::make_unique<HostPrinter>(HostPrinter::Kind::command, printer.target);
  }
  return nullptr;
}

}  // namespace pc
