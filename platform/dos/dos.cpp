// INT 21h: the DOS function dispatcher.
#include <array>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

using DosFunction = void (*)(Pc&, Regs&);

void unserved(Pc&, Regs& r) { dos_unserved_function(r); }

[[noreturn]] void terminate_program(Pc& pc, Regs&) { pc.terminate(0); }

void dos_version(Pc&, Regs& r) {  // 3.30
  r.ax = 0x1E03;
  r.bx = 0;
  r.cx = 0;
}

constexpr void fill(std::array<DosFunction, 256>& table, uint8_t first, uint8_t last, DosFunction f) {
  for (unsigned function = first; function <= last; ++function) table[function] = f;
}

// The service of each function number (AH), built while compiling: a call reaches its service
// with one load, whatever its number.
constexpr std::array<DosFunction, 256> FUNCTIONS = [] {
  std::array<DosFunction, 256> t{};
  t.fill(unserved);
  t[0x00] = terminate_program;                // terminate program
  fill(t, 0x01, 0x0C, dos_console_services);  // console: dos_console.cpp
  t[0x0E] = dos_drive_services;               // select disk: dos_drives.cpp
  t[0x19] = dos_drive_services;               // current disk
  t[0x25] = dos_process_services;             // set interrupt vector: dos_process.cpp
  t[0x29] = dos_drive_services;               // parse file name
  fill(t, 0x2A, 0x2D, dos_clock_services);    // date and time: dos_clock.cpp
  t[0x30] = dos_version;                      // get DOS version
  t[0x32] = dos_drive_services;               // drive parameter block
  t[0x35] = dos_process_services;             // get interrupt vector
  t[0x36] = dos_drive_services;               // free disk space
  t[0x3B] = dos_drive_services;               // change current directory
  t[0x3C] = dos_create_handle;                // create: dos_handles.cpp
  t[0x3D] = dos_open_handle;                  // open
  t[0x3E] = dos_close_handle;                 // close
  t[0x3F] = dos_read_handle;                  // read
  t[0x40] = dos_write_handle;                 // write
  t[0x41] = dos_delete_file;                  // delete: dos_files.cpp
  t[0x42] = dos_seek_handle;                  // move the file pointer: dos_handles.cpp
  t[0x47] = dos_drive_services;               // get current directory
  fill(t, 0x48, 0x4A, dos_memory_services);   // memory blocks: dos_memory_services.cpp
  t[0x4B] = dos_exec;                         // load and execute program: dos_exec.cpp
  t[0x4C] = dos_process_services;             // terminate with return code
  t[0x4D] = dos_process_services;             // get return code of child
  t[0x62] = dos_process_services;             // get PSP address
  return t;
}();

}  // namespace

void dos_service(Pc& pc, Regs& r) { FUNCTIONS[r.ah()](pc, r); }

// The DOS 1 functions (00h-2Eh) answer in AL alone, and FFh is how they report a failure (an FCB
// not found, an invalid drive); their callers never look at the carry flag. From 2Fh on a function
// reports failure with the carry flag set and an error code in AX. A function this DOS does not
// serve must never read as done, so it fails in the form its caller checks: FFh in AL below 2Fh,
// and the carry set there too for a caller that checks both; carry and "invalid function" from 2Fh.
void dos_unserved_function(Regs& r) {
  constexpr uint8_t FIRST_CARRY_REPORTING_FUNCTION = 0x2F;
  constexpr uint8_t DOS1_FAILURE = 0xFF;
  if (r.ah() < FIRST_CARRY_REPORTING_FUNCTION) {
    r.set_al(DOS1_FAILURE);
    r.set_carry(true);
    return;
  }
  dos_fail(r, dos_error::INVALID_FUNCTION);
}

}  // namespace pc
