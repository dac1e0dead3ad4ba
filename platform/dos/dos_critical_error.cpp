#include "platform/dos/dos_critical_error.h"

#include <cctype>
#include <string>

#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

// AH as INT 24h receives it: bit 0 a write, bits 1-2 the data area, bits 3-5 which answers the
// handler may give (fail, retry, ignore).
constexpr uint8_t WRITING = 0x01;
constexpr uint8_t DATA_AREA = 0x06;
constexpr uint8_t ALL_ANSWERS_ALLOWED = 0x38;

const char* error_text(uint8_t code) {
  switch (static_cast<CriticalError>(code)) {
    case CriticalError::write_protected: return "Write protect";
    case CriticalError::unknown_unit: return "Unknown unit";
    case CriticalError::not_ready: return "Not ready";
    case CriticalError::crc_error: return "Data";
    case CriticalError::seek_error: return "Seek";
    case CriticalError::sector_not_found: return "Sector not found";
    case CriticalError::write_fault: return "Write fault";
    case CriticalError::read_fault: return "Read fault";
    default: return "General failure";
  }
}

}  // namespace

CriticalAction dos_critical_error(Pc& pc, uint8_t drive, bool writing, CriticalError error) {
  Regs r = pc.program_regs();
  r.set_ah(static_cast<uint8_t>((writing ? WRITING : 0) | DATA_AREA | ALL_ANSWERS_ALLOWED));
  r.set_al(drive);
  r.di = static_cast<uint8_t>(error);
  pc.interrupt(0x24, r);
  const auto action = static_cast<CriticalAction>(r.al() & 0x03);
  if (action != CriticalAction::terminate) return action;
  // Terminate: DOS ends the program by way of its break handler, as after Ctrl-C.
  pc.dos().last_exit_type = 2;
  Regs b = pc.program_regs();
  pc.interrupt(0x23, b);
  pc.terminate(BREAK_EXIT_STATUS);
}

void dos_default_critical_error(Pc& pc, Regs& r) {
  const bool writing = (r.ah() & WRITING) != 0;
  dos_console_write(pc, std::string("\r\n") + error_text(r.di & 0xFF) + " error " + (writing ? "writing" : "reading") +
                            " drive " + static_cast<char>('A' + r.al()) + "\r\n");
  for (;;) {
    dos_console_write(pc, "Abort, Retry, Fail?");
    const uint8_t key = static_cast<uint8_t>(std::toupper(dos_console_read(pc, false)));
    dos_console_write(pc, key);
    dos_console_write(pc, "\r\n");
    if (key == 'A') return r.set_al(static_cast<uint8_t>(CriticalAction::terminate));
    if (key == 'R') return r.set_al(static_cast<uint8_t>(CriticalAction::retry));
    if (key == 'F') return r.set_al(static_cast<uint8_t>(CriticalAction::fail));
  }
}

}  // namespace pc
