// A small program for the pseudo-terminal tests: it shows a known screen through the terminal
// frontend and the display, then does what its argument asks.
//
//   terminal_probe wait      installs the signal handlers and waits for a signal
//   terminal_probe finish    ends normally
//   terminal_probe keys N [DIR]  shows each key typed as four hex digits (scan code, character)
//                            on row 1, N keys, then ends; SIGHUP is ignored, and a terminal that
//                            hangs up ends it with status 3; screenshots go into DIR
//   terminal_probe scan      writes "SCANNED" into the video memory without presenting it, and
//                            waits for a signal
//   terminal_probe throw     an exception leaves through the frontend's scope (status 2)
//   terminal_probe exit      calls exit(4) with the frontend still running
//   terminal_probe abort     calls abort() with the frontend still running
//   terminal_probe segv      reads through a null pointer with the frontend still running
//   terminal_probe fpe       divides by zero with the frontend still running
//   terminal_probe graphics DIR  the 640 x 200 mode, blank; reads one key, then ends (the PNG of
//                            a terminal without sixels goes into DIR)
//   terminal_probe console   the host's console choice: reads one key and writes it to standard
//                            output (redirected by the test) as four hex digits
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/devices/keyboard.h"
#include "platform/devices/video_adapter.h"
#include "platform/frontend/display.h"
#include "platform/frontend/host_console.h"
#include "platform/frontend/terminal/terminal_frontend.h"
#include "platform/host_signals.h"
#include "platform/memory.h"

namespace {

// The host's own code faulting as a bug would. The undefined behaviour is the point, so the
// sanitizer build does not check it here and the processor's fault happens.
__attribute__((no_sanitize("undefined"))) int fault(const std::string& action) {
  if (action == "segv") {
    volatile int* volatile nowhere = nullptr;
    return *nowhere;
  }
#if defined(__x86_64__)
  volatile int numerator = 7;
  volatile int zero = 0;
  return numerator / zero;
#else
  // Only x86 traps an integer division by zero (arm64 gives 0); the signal stands in for it.
  return std::raise(SIGFPE);
#endif
}

constexpr int HUNG_UP_STATUS = 3;

void put_text(pc::VideoAdapter& adapter, int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) adapter.put_cell(0, row, col++, pc::Cell{static_cast<uint8_t>(c), attr});
}

// The screen the tests look for: colours, a blinking cell, box drawing and the last cell.
void draw_known_screen(pc::VideoAdapter& adapter) {
  put_text(adapter, 0, 0, "READY", 0x1E);
  put_text(adapter, 2, 0, "\xC9\xCD\xBB", 0x07);
  put_text(adapter, 3, 0, "BLINK", 0x8C);
  put_text(adapter, 24, 0, "LAST ROW", 0x07);
  put_text(adapter, 24, 79, "Z", 0x4F);
  adapter.set_cursor(0, pc::CursorPos{5, 3});
}

std::string hex(pc::Key key) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X", key.scan, key.ch);
  return text;
}

int show_keys(pc::Display& display, pc::KeySource& keys, pc::VideoAdapter& adapter, int count) {
  pc::Keyboard keyboard;
  keyboard.set_source(&keys);
  for (int i = 0; i < count; ++i) {
    if (!keyboard.wait()) return HUNG_UP_STATUS;
    put_text(adapter, 1, i * 5, hex(*keyboard.pop()), 0x07);
    display.present_now();
  }
  display.finish();
  return 0;
}

int run_console(pc::VideoAdapter& adapter) {
  std::optional<pc::HeldHostSignals> held_signals(std::in_place);
  pc::HostConsole console = pc::host_console(pc::FrontendKind::automatic);
  pc::install_host_signal_handlers(console.terminal);
  held_signals.reset();
  pc::Display display(adapter, *console.frontend);
  pc::Keyboard keyboard;
  keyboard.set_source(console.keys.get());
  if (!keyboard.wait()) return HUNG_UP_STATUS;
  std::printf("%s\n", hex(*keyboard.pop()).c_str());
  display.finish();
  return 0;
}

[[noreturn]] void wait_for_signals() {
  for (;;) pause();
}

void no_core_file() {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

int run_probe(const std::string& action, int argc, char** argv) {
  pc::Memory memory;
  pc::VideoAdapter adapter(memory, pc::AdapterType::colour);
  draw_known_screen(adapter);
  if (action == "console") return run_console(adapter);
  if (action == "keys") std::signal(SIGHUP, SIG_IGN);
  const char* screenshot_dir = ".";
  if (action == "keys" && argc > 3) screenshot_dir = argv[3];
  if (action == "graphics" && argc > 2) screenshot_dir = argv[2];
  if (action == "graphics") adapter.set_mode(6);
  pc::TerminalFrontend terminal(STDIN_FILENO, STDOUT_FILENO, screenshot_dir);
  pc::install_host_signal_handlers(&terminal);
  pc::Display display(adapter, terminal);
  // The graphics frame is left to the display thread, which waits for the terminal's reply while
  // this thread reads it.
  if (action != "graphics") display.present_now();
  if (action == "wait") wait_for_signals();
  if (action == "scan") {
    put_text(adapter, 10, 0, "SCANNED", 0x07);
    wait_for_signals();
  }
  if (action == "keys") return show_keys(display, terminal, adapter, argc > 2 ? std::atoi(argv[2]) : 1);
  if (action == "graphics") {
    pc::Keyboard keyboard;
    keyboard.set_source(&terminal);
    if (!keyboard.wait()) return HUNG_UP_STATUS;
    display.finish();
    return 0;
  }
  if (action == "throw") throw std::runtime_error("probe");
  if (action == "exit") std::exit(4);
  no_core_file();
  if (action == "abort") std::abort();
  if (action == "segv" || action == "fpe") return fault(action);
  display.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run_probe(argc > 1 ? argv[1] : "", argc, argv);
  } catch (const std::runtime_error&) {
    return 2;
  }
}
