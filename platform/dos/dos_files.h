// Files on DOS's drives behind handles: the system file table's entries that the handle tables
// of the programs name by number, and the functions that make, open and remove files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/processor/regs.h"

namespace pc {

class Pc;
struct OpenFile;

// Function 3Ch (create or truncate DS:DX, attribute CX) and the file part of 3Dh (open DS:DX in
// mode AL), given `path`, the name at DS:DX as the handle function read it: on success the system
// file table number of the open file, else none with carry and the error in `r`.
std::optional<uint8_t> dos_create_file(Pc& pc, Regs& r, std::string_view path);
std::optional<uint8_t> dos_open_file(Pc& pc, Regs& r, std::string_view path);
void dos_delete_file(Pc& pc, Regs& r);  // function 41h, DS:DX

// The open file of a system file table number; null for a number that is not one.
OpenFile* dos_open_file_of(Pc& pc, uint8_t number);

// The handle functions on an open file: 3Eh close, 3Fh read, 40h write, 42h move the pointer.
void dos_close_file(Pc& pc, uint8_t number, Regs& r);
void dos_read_file(Pc& pc, OpenFile& file, Regs& r);
void dos_write_file(Pc& pc, OpenFile& file, Regs& r);
void dos_seek_file(Pc& pc, OpenFile& file, Regs& r);

// Closes every file the program's handle table still has open, as DOS does when a program ends.
void dos_close_program_files(Pc& pc, uint16_t psp);

// With BREAK ON, DOS looks for Ctrl-C at its calls: a Ctrl-C typed meanwhile breaks the program
// (its INT 23h handler) at one of the next file calls. The keyboard is looked at every few calls
// only, so the calls of a timed loop stay the disk's.
void dos_check_typed_break(Pc& pc);

}  // namespace pc
