// However the process ends, the terminal is left usable: the final screen on it, the colours
// reset, the cursor visible below the picture and the terminal's settings as they were.
//
// SIGINT, SIGTERM and SIGHUP restore the terminal and end the process with status 128 + the
// signal's number, as a shell reports a process killed by it; SIGABRT (an uncaught exception, a
// failed assertion) restores it and lets the abort go on; a normal exit() restores it from an
// exit handler. A signal that was ignored when the handlers went in (nohup, a background job)
// stays ignored. SIGWINCH only wakes a key wait, so that the frontend redraws at the new size.
//
// The handlers are installed with SA_ONSTACK, because 16-bit code may be running on its own
// stack when a signal lands, and an alternate signal stack is set up if the thread has none.
#pragma once

namespace pc {

class TerminalFrontend;
class VideoAdapter;

// Installs the handlers (again, if called again) for `terminal`, which draws from `adapter`.
// Both must stay alive until `forget_host_signal_target`, which the frontend's destructor calls.
// Without a terminal (null) nothing is installed: the signals' default actions leave nothing
// behind.
void install_host_signal_handlers(TerminalFrontend* terminal, const VideoAdapter* adapter);

// The frontend is going away: the handlers stop using it (and then only end the process).
void forget_host_signal_target(const TerminalFrontend* terminal);

}  // namespace pc
