// The DOS error codes (AX with the carry flag set, and function 59h's extended error), numbered
// as DOS numbers them. Every DOS service of the PC answers with these.
#pragma once

#include <cstdint>

namespace pc::dos_error {

inline constexpr uint16_t INVALID_FUNCTION = 1;
inline constexpr uint16_t FILE_NOT_FOUND = 2;
inline constexpr uint16_t PATH_NOT_FOUND = 3;
inline constexpr uint16_t TOO_MANY_OPEN_FILES = 4;
inline constexpr uint16_t ACCESS_DENIED = 5;
inline constexpr uint16_t INVALID_HANDLE = 6;
inline constexpr uint16_t MCB_DESTROYED = 7;
inline constexpr uint16_t INSUFFICIENT_MEMORY = 8;
inline constexpr uint16_t INVALID_BLOCK = 9;
inline constexpr uint16_t BAD_ENVIRONMENT = 10;
inline constexpr uint16_t BAD_FORMAT = 11;
inline constexpr uint16_t INVALID_ACCESS_CODE = 12;
inline constexpr uint16_t INVALID_DATA = 13;
inline constexpr uint16_t INVALID_DRIVE = 15;
inline constexpr uint16_t CURRENT_DIRECTORY = 16;  // removing the current directory
inline constexpr uint16_t NOT_SAME_DEVICE = 17;
inline constexpr uint16_t NO_MORE_FILES = 18;
// 19 to 31: the critical errors (write-protected, unknown unit, not ready, ...), 19 + the INT 24h
// code, as DOS returns them when the critical-error handler fails the call.
inline constexpr uint16_t WRITE_PROTECTED = 19;
inline constexpr uint16_t FAIL_ON_CRITICAL_ERROR = 83;  // the critical-error handler answered "fail"

}  // namespace pc::dos_error
