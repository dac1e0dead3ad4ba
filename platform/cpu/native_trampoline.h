// The trampoline's copy below 4 GB and its Frame: one per engine.
#pragma once

#include <cstdint>

#include "platform/cpu/native_frame.h"

namespace pc::native {

class Trampoline {
 public:
  Trampoline();
  ~Trampoline();
  Trampoline(const Trampoline&) = delete;
  Trampoline& operator=(const Trampoline&) = delete;

  Frame& frame() { return *frame_; }

  // Runs 16-bit code from `regs` until it reaches the return stub or traps; `regs` then holds the
  // registers at that point and frame().exit says which it was.
  void run(GuestRegs& regs, uint64_t fs_base, uint64_t gs_base);

  // The 64-bit code selector and offset the return stub far-jumps to.
  uint16_t host_code_selector() const { return host_cs_; }
  uint32_t return_offset() const { return return_offset_; }
  // Where a thread that trapped in 16-bit code resumes.
  uint64_t signal_exit() const { return signal_exit_; }

 private:
  uint8_t* pages_ = nullptr;
  Frame* frame_ = nullptr;
  void (*enter_)() = nullptr;
  uint32_t return_offset_ = 0;
  uint64_t signal_exit_ = 0;
  uint16_t host_cs_ = 0;
};

}  // namespace pc::native
