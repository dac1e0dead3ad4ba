// The DOS calls of the launcher: drives and directories, the keyboard buffer, the break vector.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc.h"

namespace zorabxt {

// Function 0Eh with DL = letter - 'A'.
void select_drive(pc::Pc& pc, uint8_t letter);

// A letter is a drive letter when it is not below 'A' and function 29h (AL = 0) does not answer
// FFh for the letter, a colon and a carriage return.
bool is_drive_letter(pc::Pc& pc, uint8_t letter);

// The current drive and directory as DOS reports them (19h, 47h), e.g. "C:\SUITE" or "C:\",
// written as a NUL-terminated string at `at` (room for 67 bytes).
void save_current_directory(pc::Pc& pc, pc::FarPtr at);

// Function 3Bh with the NUL-terminated path at `path`: true when DOS made it current.
bool change_directory(pc::Pc& pc, pc::FarPtr path);

// Function 06h with DL = FFh until it reports no key.
void discard_keys(pc::Pc& pc);

// Function 25h: `handler` becomes the break (INT 23h) handler.
void set_break_handler(pc::Pc& pc, std::function<void(pc::Regs&)> handler);

// The value of an environment variable of the program's own environment (PSP 2Ch), as the C
// runtime's getenv reads it; empty when it is not set.
std::string environment_value(pc::Pc& pc, const std::string& name);

}  // namespace zorabxt
