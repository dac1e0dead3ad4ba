// The PC: one object that holds every device and answers every BIOS and DOS service.
//
// A program talks to it the way a DOS program talks to its machine: it loads registers and asks
// for an interrupt (`pc.interrupt(0x21, r)`), keeps its data in the PC's memory, and runs its
// 16-bit routines on the PC's processor engine. The platform never knows which program runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cpu/engine.h"
#include "platform/cpu/regs.h"
#include "platform/devices/clock.h"
#include "platform/devices/ems_board.h"
#include "platform/devices/extended_memory.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/printer.h"
#include "platform/devices/video_adapter.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_state.h"
#include "platform/frontend/frontend.h"
#include "platform/memory.h"

namespace pc {

class Pc;

using Arguments = std::vector<std::string>;
using ProgramMain = std::function<int(Pc&, const Arguments&)>;
using EngineFactory = std::function<std::unique_ptr<Engine>(Memory&, InterruptSink&)>;

// What is in this PC. Each device knows nothing of the others; the PC wires them together.
struct Machine {
  std::unique_ptr<Memory> memory;  // a fresh space when empty
  std::unique_ptr<Clock> clock;
  AdapterType adapter = AdapterType::colour;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Printer> printer;
  std::unique_ptr<Frontend> frontend;
  EngineFactory engine;
  // Standard output redirected on the host: DOS writes to handles 1 and 2 go to this file
  // descriptor as plain text instead of the screen. -1: the screen.
  int redirected_stdout_fd = -1;
  // Finds and runs the programs that DOS's load-and-execute starts. None: every start fails
  // as for a missing file.
  std::unique_ptr<ProgramLauncher> launcher;
  // Set in a child program's own process: `memory` is its parent's, which already holds the
  // BIOS, DOS's memory blocks and the screen. None of them is set up again, and DOS's current
  // program is the parent with this PSP.
  std::optional<uint16_t> parent_psp;
  // Expanded memory: the board's size (0: no board and no manager) and the pages that other
  // programs hold already. Extended memory above 1 MB (0: none).
  uint32_t ems_kb = DEFAULT_EMS_KB;
  uint32_t ems_pages_in_use = 0;
  uint32_t extended_kb = DEFAULT_EXTENDED_KB;
  // What the BIOS equipment list (INT 11h) says of the coprocessor socket.
  bool coprocessor_installed = true;
};

// Thrown to end the running program from anywhere inside it (a DOS terminate call, a break);
// `Pc::run` catches it. Programs never catch it.
struct ProgramExit {
  uint8_t status;
};

// A code segment loaded from one of the programs' assembled 16-bit blobs.
struct CodeSegment {
  uint16_t segment = 0;
  uint16_t return_ip = 0;  // 16 bytes the engine uses to come back to C++
};

class Pc : public InterruptSink {
 public:
  // Where conventional memory starts and ends for DOS's memory blocks (segments).
  static constexpr uint16_t FIRST_MCB_SEGMENT = 0x0100;
  static constexpr uint16_t CONVENTIONAL_END = 0xA000;

  explicit Pc(Machine machine);
  ~Pc() override;

  Memory& memory() { return *memory_; }
  Clock& clock() { return *clock_; }
  VideoAdapter& video() { return *video_; }
  const VideoAdapter& video() const { return *video_; }
  Keyboard& keyboard() { return keyboard_; }
  Printer& printer() { return *printer_; }
  EmsBoard* ems() { return ems_.get(); }  // none in a PC without expanded memory
  ExtendedMemory& extended_memory() { return *extended_memory_; }
  Engine& engine() { return *engine_; }
  ProgramLauncher* launcher() { return launcher_.get(); }
  DosState& dos() { return dos_; }
  int redirected_stdout_fd() const { return redirected_stdout_fd_; }

  // Runs a program as DOS would: an environment block and a program segment (PSP followed by a
  // 64K data and stack segment) are allocated, the program runs, and its memory is freed. Returns
  // its exit status. `environment` holds "NAME=value" strings.
  int run(const ProgramMain& program, const Arguments& args, const std::vector<std::string>& environment);
  // Runs a program in the environment block and program segment that DOS already made for it
  // (load and execute makes them before the program starts); frees its memory when it ends.
  int run_loaded(const ProgramMain& program, const Arguments& args, const ProgramImage& image);

  // Ends the running program with the given exit status.
  [[noreturn]] void terminate(uint8_t status);

  // INT n issued by the program's own code. The registers' segment values are real-mode segments.
  void interrupt(uint8_t vector, Regs& regs);
  void service_interrupt(uint8_t vector, Regs& regs) override;

  // Registers as a program's C++ code starts a service call: DS, ES and SS the data segment,
  // CS the program segment, SP the current stack pointer, everything else 0.
  Regs program_regs() const;
  uint16_t psp_segment() const { return dos_.current_psp; }
  uint16_t data_segment() const { return data_segment_; }
  uint16_t stack_pointer() const { return sp_; }
  void set_stack_pointer(uint16_t sp) { sp_ = sp; }

  // Copies a blob of 16-bit code into a new memory block of the running program.
  CodeSegment load_code(std::span<const uint8_t> blob);
  // Calls the near routine at `entry` of the code segment with the given registers.
  void call(const CodeSegment& code, uint16_t entry, Regs& regs);

  // Shows the screen if a frame's time has passed since it was last shown (`force`: now).
  void present(bool force = false);

 private:
  void install_bios();
  void call_vector(FarPtr handler, Regs& regs);

  std::unique_ptr<Memory> memory_;
  std::unique_ptr<EmsBoard> ems_;  // after the memory, whose frame it maps over
  std::unique_ptr<ExtendedMemory> extended_memory_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<VideoAdapter> video_;
  Keyboard keyboard_;
  std::unique_ptr<KeySource> keys_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ProgramLauncher> launcher_;
  int redirected_stdout_fd_ = -1;
  DosState dos_;
  uint16_t data_segment_ = 0;
  uint16_t sp_ = 0;
  int64_t last_present_us_ = 0;
};

// A block of the program's 16-bit stack, as a C function's local variables would take it: the
// stack pointer goes down by `bytes` (rounded to a word) and comes back when the frame ends.
class StackFrame {
 public:
  StackFrame(Pc& pc, uint16_t bytes);
  ~StackFrame();
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;
  FarPtr address() const { return address_; }
  uint32_t linear() const { return address_.linear(); }

 private:
  Pc& pc_;
  uint16_t saved_sp_;
  FarPtr address_;
};

}  // namespace pc
