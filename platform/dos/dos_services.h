// The DOS services (INT 21h), grouped by concept: one file per group.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/processor/regs.h"

namespace pc {

class Pc;

// A program ended by the break key (or by the end of its redirected input) exits with this
// status, as a shell reports a command ended by Ctrl-C.
inline constexpr uint8_t BREAK_EXIT_STATUS = 130;

void dos_terminate(Pc& pc, Regs& r);      // INT 20h: end the program (dos_terminate.cpp)
void dos_service(Pc& pc, Regs& r);        // INT 21h: the dispatcher (dos.cpp)
void dos_default_break(Pc& pc, Regs& r);  // INT 23h as DOS installs it: end the program (dos_break.cpp)
void dos_absolute_read(Pc& pc, Regs& r);  // INT 25h (dos_absolute_read.cpp)
// The answer to a function number this DOS does not serve: a failure, never "done" (dos.cpp).
void dos_unserved_function(Regs& r);

// Console (dos_console.cpp).
void dos_console_write(Pc& pc, uint8_t ch);          // one character to the standard output
void dos_console_write(Pc& pc, std::string_view s);  // a run of them
// Reads a key for the console functions; `check_break` makes Ctrl-C (or the end of the input)
// a break, which prints "^C" and calls INT 23h.
uint8_t dos_console_read(Pc& pc, bool check_break);
void dos_check_break(Pc& pc, uint8_t ch);
// The break: "^C" on the console, then the program's break handler (INT 23h).
void dos_break(Pc& pc);
void dos_console_services(Pc& pc, Regs& r);  // functions 01h-0Ch
void dos_buffered_input(Pc& pc, Regs& r);    // function 0Ah (dos_line_input.cpp)

void dos_clock_services(Pc& pc, Regs& r);    // functions 2Ah-2Dh (dos_clock.cpp)
void dos_memory_services(Pc& pc, Regs& r);   // functions 48h-4Ah (dos_memory_services.cpp)
void dos_process_services(Pc& pc, Regs& r);  // functions 25h, 35h, 4Ch, 4Dh, 62h (dos_process.cpp)
// Handles (dos_handles.cpp; the files behind them in dos_files.cpp).
void dos_create_handle(Pc& pc, Regs& r);  // 3Ch: create or truncate DS:DX with attributes CX: AX = handle
void dos_open_handle(Pc& pc, Regs& r);    // 3Dh: open a file or device DS:DX with access mode AL: AX = handle
void dos_close_handle(Pc& pc, Regs& r);   // 3Eh: close handle BX
void dos_read_handle(Pc& pc, Regs& r);    // 3Fh: read CX bytes from handle BX to DS:DX: AX = bytes read
void dos_write_handle(Pc& pc, Regs& r);   // 40h: write CX bytes from DS:DX to handle BX: AX = bytes written
void dos_seek_handle(Pc& pc, Regs& r);    // 42h: move handle BX's pointer by CX:DX from origin AL: DX:AX

// Sets the carry flag and AX to the error code, or clears it.
inline void dos_fail(Regs& r, uint16_t error) {
  r.set_carry(true);
  r.ax = error;
}
inline void dos_ok(Regs& r) { r.set_carry(false); }

}  // namespace pc
