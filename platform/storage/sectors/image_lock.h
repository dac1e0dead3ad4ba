// The lock an image drive holds on its image file while a PC uses it, so that two PCs never
// write one image at once (each keeps its own FAT and directories in memory, and their writes
// would cross): exclusive for an image that may be written, shared for read-only use, so any
// number of PCs may read one image together. It is a flock(2) lock on the open file, the kind
// the host's FAT tools take too, and goes with the descriptor.
//
// One PC may put an image behind two of its drives (a drive and a hard disk); and a suite
// program that a PC starts as a child process opens the same drives while its parent waits for
// it inside DOS's load and execute. A lock held by the PC's own process or its parent's lets
// them through.
#pragma once

#include <string>

namespace pc {

// Takes the lock on `fd`. Empty on success; else why not, naming the holder where the host
// tells it ("in use by zorab23 (process 4242), which may write it; ...").
std::string lock_image(int fd, bool exclusive);

}  // namespace pc
