// How a host directory drive tells the host's errors to DOS: a read-only file system or a
// failing disk is a critical error for the program's INT 24h handler; a refusal for permission
// is DOS error 5 (access denied), which the program sees as an ordinary failed call.
#pragma once

#include "platform/disk/drive_file_system.h"

namespace pc {

// Which way the data went when the call failed: a failing disk is a read or a write fault.
enum class HostTransfer { read, write };

DosStatus host_status(int error, HostTransfer transfer);

}  // namespace pc
