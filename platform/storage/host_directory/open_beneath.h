// Opening a path of a directory drive so that nothing outside the drive is reached: no absolute
// path, no ".." above its root and no symbolic link that leads out of it or starts from "/"
// (errno EXDEV), as the kernel's openat2 with RESOLVE_BENEATH opens it.
#pragma once

#include <sys/types.h>

#include <string>

namespace pc {

// `path` relative to the directory `root`, opened with open(2)'s `flags` and `mode`; returns the
// descriptor, or -1 with errno. Where the kernel has no openat2 (Linux before 5.6, or an emulator
// that does not pass it on) the same rule is kept by open_beneath_by_walking.
int open_beneath(int root, const std::string& path, int flags, mode_t mode);

// The same, walking the path one name at a time from `root`: each directory opened without
// following a link, each link read and its target walked in its place (relative ones only), at
// most 40 of them as the kernel allows.
int open_beneath_by_walking(int root, const std::string& path, int flags, mode_t mode);

}  // namespace pc
