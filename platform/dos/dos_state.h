// What DOS itself remembers between calls. Memory blocks are not here: their chain of memory
// control blocks lives in the PC's memory, where a child program sees the same chain.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/dos_path.h"
#include "platform/storage/drive_file_system.h"

namespace pc {

// A file DOS has open: one entry of its system file table, which the programs' handle tables
// name by number.
struct OpenFile {
  std::unique_ptr<DriveFile> file;
  uint8_t drive = 0;  // 0 = A:
  DosPathParts path;
};

struct DosState {
  // The handle tables' numbers from here on are open files (FIRST_FILE_NUMBER + index into
  // `files`); the numbers below are the character devices.
  static constexpr uint8_t FIRST_FILE_NUMBER = 0x10;

  uint16_t current_psp = 0;
  uint16_t console_column = 0;                     // DOS's own count, for its tab stops every eight columns
  uint8_t last_exit_code = 0;                      // of the last child, for function 4Dh
  uint8_t last_exit_type = 0;                      // 0 normal, 1 break, 2 critical error, 3 resident
  uint8_t pending_scan = 0;                        // an extended key's scan code, for the read after its 0
  uint8_t current_drive = 2;                       // 0 = A:; C: when the PC starts
  std::array<DosPathParts, 26> current_directory;  // of each drive, from its root
  std::vector<OpenFile> files;                     // an empty slot is a closed file
  uint32_t file_calls = 0;                         // for the look at the keyboard for Ctrl-C every few calls
  // With the standard output redirected, what was written since its last line break (at most
  // OUTPUT_LINE_MAX characters): the label a measurement's line begins with, which no screen holds.
  static constexpr size_t OUTPUT_LINE_MAX = 160;
  std::string output_line;

  // The open file of a handle table's number; null for a device's number, a closed file or a
  // number past the table. Inline: every read and write of a handle looks here first.
  OpenFile* open_file(uint8_t number) {
    const size_t index = size_t{number} - FIRST_FILE_NUMBER;  // a device's number wraps past the end
    return index < files.size() && files[index].file ? &files[index] : nullptr;
  }
};

}  // namespace pc
