// Critical errors: a drive that cannot do what DOS asked of it (write-protected, not ready,
// failing). DOS asks the program's INT 24h handler what to do: ignore, retry, fail, or
// terminate, which DOS does through the break handler (INT 23h) as it ends the program.
#pragma once

#include <cstdint>

#include "platform/dos/dos_errors.h"
#include "platform/storage/drive_file_system.h"

namespace pc {

class Pc;
struct Regs;

// Runs `operation` (returning a DosStatus) and settles its critical errors with the handler:
// a retry runs it again (a handler that retries for ever is answered "fail" after
// MAX_CRITICAL_RETRIES), "fail" gives error 83, "ignore" success. Never returns after "terminate".
inline constexpr int MAX_CRITICAL_RETRIES = 10;

enum class CriticalAction : uint8_t { ignore = 0, retry = 1, terminate = 2, fail = 3 };

// Calls INT 24h for drive `drive` (0 = A:); terminates the program when told to.
CriticalAction dos_critical_error(Pc& pc, uint8_t drive, bool writing, CriticalError error);

// What follows a first attempt that met critical error `error`: the handler's answers, each retry
// running `operation` again. Out of line, for a caller that makes the first attempt itself so that
// an operation which succeeds (a file's every read and write) carries none of this.
template <typename Operation>
[[gnu::noinline]] DosStatus dos_after_critical_error(Pc& pc, uint8_t drive, bool writing, CriticalError error,
                                                     Operation operation) {
  for (int attempt = 0;; ++attempt) {
    const CriticalAction action = dos_critical_error(pc, drive, writing, error);
    if (action == CriticalAction::retry && attempt < MAX_CRITICAL_RETRIES) {
      const DosStatus status = operation();
      if (!status.critical) return status;
      error = *status.critical;
      continue;
    }
    if (action == CriticalAction::ignore) return {};
    return {dos_error::FAIL_ON_CRITICAL_ERROR, std::nullopt};
  }
}

template <typename Operation>
DosStatus dos_with_critical_errors(Pc& pc, uint8_t drive, bool writing, Operation operation) {
  const DosStatus status = operation();
  if (!status.critical) return status;
  return dos_after_critical_error(pc, drive, writing, *status.critical, operation);
}

// INT 24h as DOS installs it: "Abort, Retry, Fail?" on the console, answered by a key.
void dos_default_critical_error(Pc& pc, Regs& r);

}  // namespace pc
