// What a child program's process needs of its parent's PC on the host: the memory file to map,
// the parent's PSP and the program segment that the parent's DOS made for the child. The parent
// passes it in one environment variable; the child's entry point reads it and, instead of a PC
// of its own, builds one on the parent's memory and runs the program in that segment.
//
// The child leaves the screen and the terminal to the parent, which keeps drawing the screen
// from the shared video memory while it waits.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/dos/dos_program.h"
#include "platform/pc.h"

namespace pc {

inline constexpr const char* CHILD_CONTEXT_VARIABLE = "KESTRELWICK_PC_CHILD";

struct ChildContext {
  int memory_fd = -1;       // the parent's memory file, inherited
  uint16_t parent_psp = 0;  // the parent program's PSP segment
  ProgramImage image;       // the child's environment block, PSP, data segment and stack top
};

struct ChildContextError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The variable's value: "fd=N parent=XXXX psp=XXXX env=XXXX data=XXXX sp=XXXX" (hex words).
std::string child_context_text(const ChildContext& child);
// Throws ChildContextError for a value that is not one.
ChildContext parse_child_context(std::string_view text);

// The context when this process was started as a child program; none otherwise. Throws
// ChildContextError when the variable is set but wrong, or its memory file is not a PC's.
std::optional<ChildContext> child_context_from_environment();

// The child's view of its parent's memory: the very pages of the parent's memory file.
std::unique_ptr<Memory> child_memory(const ChildContext& child);

// Runs the program in the program segment its parent made for it and returns its exit status.
int run_child(Pc& pc, const ChildContext& child, const ProgramMain& program, const Arguments& args);

}  // namespace pc
