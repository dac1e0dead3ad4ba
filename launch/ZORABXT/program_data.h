// ZORABXT's data in its own data segment: the directory it started in, the line-input buffer both
// prompts share, and the path of the Windows test program.
#pragma once

#include <cstdint>

#include "common/program_statics.h"

namespace zorabxt {

inline constexpr uint16_t HOME_DIR = kw::PROGRAM_STATICS_BEGIN;  // "C:\SUITE" and a NUL
inline constexpr uint16_t HOME_DIR_BYTES = 80;
inline constexpr uint16_t ENTRY_BUFFER = HOME_DIR + HOME_DIR_BYTES;  // DOS buffered-input layout
inline constexpr uint8_t ENTRY_CAPACITY = 64;                        // characters, the CR included
inline constexpr uint16_t ENTRY_BUFFER_BYTES = 2 + ENTRY_CAPACITY + 1;
inline constexpr uint16_t WIN_TEST_PATH = ENTRY_BUFFER + ENTRY_BUFFER_BYTES;
inline constexpr uint16_t WIN_TEST_PATH_BYTES = HOME_DIR_BYTES + 16;

}  // namespace zorabxt
