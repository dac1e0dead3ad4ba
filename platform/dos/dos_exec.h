// DOS program execution (INT 21h function 4Bh, load and execute) and the launcher behind it.
//
// DOS finds the program, makes its environment block and program segment, runs it and waits for
// it to end. The finding and running are the machine's: on the host a program is a real process
// that shares the PC's memory, on the virtual PC an entry of a table that runs in-process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cpu/regs.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_program.h"

namespace pc {

class Pc;

using Arguments = std::vector<std::string>;

// How a started program ended, or why it could not start.
struct LaunchResult {
  uint16_t error = 0;      // a dos_error code when the program could not be started; 0: it ran
  uint8_t exit_code = 0;   // what it returned to DOS
  uint8_t exit_type = 0;   // 0 normal, 1 break, 2 critical error (as function 4Dh reports it)
};

// Finds and runs the programs that DOS starts. One per PC; the PC never knows which.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // The program that a plain DOS file name (no drive, no directory) names in the DOS current
  // directory, as the launcher's own key for `launch`; none when there is no such program.
  virtual std::optional<std::string> find(Pc& pc, std::string_view dos_name) = 0;
  // Runs a program that `find` returned in the program segment DOS made for it, and waits for
  // it to end. `args` are the program's argv: the name as the parent gave it, then the words of
  // its command tail.
  virtual LaunchResult launch(Pc& pc, const std::string& program, const Arguments& args,
                              const ProgramImage& image) = 0;
};

// INT 21h function 4Bh.
void dos_exec(Pc& pc, Regs& r);

// Whether `name` is a plain file name: not empty, no drive, no directory, not "." or "..". Only
// such names are looked for, so a started program never comes from outside the current directory.
bool dos_plain_file_name(std::string_view name);

// How well a file of the current directory answers to a DOS program name, compared without
// regard to case and with the extension optional on either side: 3 the same name, 2 the file has
// no extension (ZORAB21A.EXE finds the host's zorab21a), 1 the name has none (ZORAB21A finds
// zorab21a.exe), 0 no match. The best match wins.
int dos_name_match(std::string_view dos_name, std::string_view file_name);

// The words of a command tail as a C runtime splits them into argv: runs of blanks and tabs
// separate them.
std::vector<std::string> dos_split_command_tail(std::string_view tail);

}  // namespace pc
