// The PC: one object that holds every device and answers every BIOS and DOS service.
//
// A program talks to it the way a DOS program talks to its machine: it loads registers and asks
// for an interrupt (`pc.interrupt(0x21, r)`), keeps its data in the PC's memory, and runs its
// 16-bit routines on the PC's processor engine. The platform never knows which program runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
#include "platform/processor/engine.h"
#include "platform/processor/regs.h"
#include "platform/results/results_channel.h"
#include "platform/service_table.h"
#include "platform/storage/drive_file_system.h"
#include "platform/storage/hard_disk.h"

namespace pc {

class Display;
class Pc;

using Arguments = std::vector<std::string>;
using ProgramMain = std::function<int(Pc&, const Arguments&)>;
using EngineFactory = std::function<std::unique_ptr<Engine>(Memory&, InterruptSink&)>;

// The processor socket and the coprocessor socket: the engine that runs 16-bit code, and what
// the BIOS equipment list (INT 11h) says of the coprocessor.
struct Processor {
  EngineFactory engine;
  bool coprocessor_installed = true;
};

// The devices of one PC, built by one short function for the host (machine/host_machine.cpp) and
// one for the virtual PC (machine/virtual_pc.cpp) from the same configuration. Each device knows nothing
// of the others; the PC wires them together and powers them on.
struct Machine {
  std::unique_ptr<Memory> memory;
  std::unique_ptr<EmsBoard> ems;  // none: no expanded memory and no manager
  std::unique_ptr<ExtendedMemory> extended_memory;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<VideoAdapter> video;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Printer> printer;
  std::unique_ptr<Frontend> frontend;
  Processor processor;
  // Drives A: to Z: (none where the letter names no drive).
  std::array<std::unique_ptr<DriveFileSystem>, 26> drives;
  // The directory of the suite's own files (its programs and their data), behind no drive letter:
  // a name without drive or directory finds a program there before the current directory and a
  // data file there after it (dos_resolve_program_file). None: only the drives.
  std::unique_ptr<DriveFileSystem> program_files;
  // Hard disks 1 and 2 of the fixed-disk BIOS (drives 80h, 81h); the second only with a first.
  std::array<std::unique_ptr<HardDisk>, 2> hard_disks;
  // Finds and runs the programs that DOS's load-and-execute starts. None: every start fails
  // as for a missing file.
  std::unique_ptr<ProgramLauncher> launcher;
  // Standard output redirected on the host: DOS writes to handles 1 and 2 go to this file
  // descriptor as plain text instead of the screen. -1: the screen.
  int redirected_stdout_fd = -1;
  // Set in a child program's own process: the machine is its parent's and already running (its
  // memory holds the BIOS, DOS's memory blocks and the screen), so nothing is powered on again,
  // and DOS's current program is the parent with this PSP.
  std::optional<uint16_t> parent_psp;
  // Where the stopwatch and the result lines also report each measurement; none: nowhere.
  std::unique_ptr<ResultsChannel> results;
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

  Memory& memory() { return *machine_.memory; }
  Clock& clock() { return *machine_.clock; }
  VideoAdapter& video() { return *machine_.video; }
  const VideoAdapter& video() const { return *machine_.video; }
  Keyboard& keyboard() { return keyboard_; }
  Printer& printer() { return *machine_.printer; }
  EmsBoard* ems() { return machine_.ems.get(); }  // none in a PC without expanded memory
  ExtendedMemory& extended_memory() { return *machine_.extended_memory; }
  Engine& engine() { return *engine_; }
  ProgramLauncher* launcher() { return machine_.launcher.get(); }
  // The drive of DOS drive number `number` (0 = A:); null when there is none.
  HardDisk* hard_disk(uint8_t index) {
    return index < machine_.hard_disks.size() ? machine_.hard_disks[index].get() : nullptr;
  }
  // Puts a disk into drive `number`, as a diskette is changed: what was there goes.
  void insert_drive(uint8_t number, std::unique_ptr<DriveFileSystem> drive) {
    machine_.drives.at(number) = std::move(drive);
  }
  DriveFileSystem* drive(uint8_t number) {
    return number < machine_.drives.size() ? machine_.drives[number].get() : nullptr;
  }
  DriveFileSystem* program_files() { return machine_.program_files.get(); }
  DosState& dos() { return dos_; }
  int redirected_stdout_fd() const { return machine_.redirected_stdout_fd; }
  ResultsChannel* results() { return machine_.results.get(); }
  void set_results(std::unique_ptr<ResultsChannel> results) { machine_.results = std::move(results); }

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
  // Inline: a vector at its stub reaches the PC's service in the caller's own frame, since every
  // frame between a program's loop and a host system call costs a return after the call.
  void interrupt(uint8_t vector, Regs& regs) {
    const FarPtr handler = memory().read_far(4u * vector);
    if (handler != FarPtr{BIOS_SEGMENT, static_cast<uint16_t>(4 * vector)}) return call_installed(handler, regs);
    if (const ServiceHandler service = service_for(vector)) service(*this, regs);
  }
  void service_interrupt(uint8_t vector, Regs& regs) override;

  // Registers as a program's C++ code starts a service call: DS, ES and SS the data segment,
  // CS the program segment, SP the current stack pointer, everything else 0.
  Regs program_regs() const {
    Regs r;
    r.cs = dos_.current_psp;
    r.ds = r.es = r.ss = data_segment_;
    r.sp = sp_;
    return r;
  }
  uint16_t psp_segment() const { return dos_.current_psp; }
  uint16_t data_segment() const { return data_segment_; }
  uint16_t stack_pointer() const { return sp_; }
  void set_stack_pointer(uint16_t sp) { sp_ = sp; }

  // Copies a blob of 16-bit code into a new memory block of the running program.
  CodeSegment load_code(std::span<const uint8_t> blob);
  // Calls the near routine at `entry` of the code segment with the given registers.
  void call(const CodeSegment& code, uint16_t entry, Regs& regs);

  // A handler of the running program written in C++, such as its break (INT 23h) or critical-error
  // (INT 24h) handler: the far address for the vector, where a stub of the program's own memory
  // stands for it. An interrupt through a vector that holds the address calls the handler with the
  // registers; it is gone when the program ends.
  FarPtr program_handler(std::function<void(Regs&)> handler);

  // `force`: shows the screen exactly as it is now (before a key wait, when a child program
  // starts). Otherwise the display is asked for a frame at once from its own thread, without
  // waiting for it (as timed work starts, so the screen it starts from is seen while it runs);
  // its frames go on at its rate.
  void present(bool force = false);

 private:
  void power_on();
  // An interrupt through a vector that no longer points at the PC's own stub.
  void call_installed(FarPtr handler, Regs& regs);
  void call_vector(FarPtr handler, Regs& regs);

  // The devices go in the order they were declared in Machine and leave in the reverse one: the
  // memory last, after the expanded-memory board that maps over its frame.
  struct ProgramHandler {
    FarPtr address;
    uint16_t owner_psp;
    std::function<void(Regs&)> handler;
  };

  Machine machine_;
  Keyboard keyboard_;
  std::vector<ProgramHandler> program_handlers_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Display> display_;  // leaves before the machine's adapter and frontend
  DosState dos_;
  uint16_t data_segment_ = 0;
  uint16_t sp_ = 0;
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
