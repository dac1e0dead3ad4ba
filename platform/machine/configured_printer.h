// The printer behind LPT1 that the `printer` setting names.
#pragma once

#include <memory>

#include "platform/devices/printer.h"
#include "platform/machine/config.h"

namespace pc {

// The PC's own printer (pdf:, png:) on `paper`, or a host sink (file:, device:, command:).
std::unique_ptr<Printer> configured_printer(const PrinterBacking& printer, PaperKind paper);

}  // namespace pc
