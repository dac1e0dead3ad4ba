// Signals while 16-bit code runs.
//
// 16-bit code runs on its own 16-bit stack, so the kernel cannot push a signal frame there: every
// signal handler of the process must be installed with SA_ONSTACK (install_host_signal_handler
// does that), and every thread that runs 16-bit code gets an alternate signal stack.
//
// The engine's own handlers (SIGSEGV, SIGILL, SIGFPE, SIGTRAP, SIGBUS) only look at traps raised
// in 16-bit code of a thread that is inside NativeEngine::call; they copy the registers from the
// signal frame into the engine's Frame and send the thread back into the trampoline, so the engine
// decides what the trap means in ordinary code, not inside the handler. Any other fault goes to
// the handler that was installed before (or the default action).
#pragma once

#include <csignal>
#include <cstdint>

#include "platform/cpu/native_frame.h"

namespace pc {

// Installs `handler` for `signal` with SA_ONSTACK added to `flags`: the way every other handler
// of a process that runs 16-bit code natively must be installed (SIGINT, SIGTERM, SIGHUP, SIGALRM,
// ...). Returns sigaction's result.
int install_host_signal_handler(int signal, void (*handler)(int), int flags = 0);

}  // namespace pc

namespace pc::native {

// What the trampoline needs to know of the calling thread: the bases its FS and GS must have
// back if 16-bit code loads those registers.
struct ThreadBases {
  uint64_t fs_base = 0;
  uint64_t gs_base = 0;
};

// Installs the engine's trap handlers (once per process) and gives the calling thread an
// alternate signal stack if it has none. Cheap after the first call on a thread.
const ThreadBases& prepare_thread();

// Marks the calling thread as running the 16-bit code of `frame` for its lifetime; a trap in
// 16-bit code resumes at `signal_exit` (the trampoline's copy) with the frame filled in.
class ActiveFrame {
 public:
  ActiveFrame(Frame& frame, uint64_t signal_exit);
  ~ActiveFrame();
  ActiveFrame(const ActiveFrame&) = delete;
  ActiveFrame& operator=(const ActiveFrame&) = delete;

 private:
  Frame* previous_frame_;
  uint64_t previous_exit_;
};

}  // namespace pc::native
