#include "platform/exec/child_context.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {

struct Field {
  const char* name;
  int base;
};

// The fields in the order the text carries them.
constexpr Field FIELDS[] = {{"fd", 10}, {"parent", 16}, {"psp", 16}, {"env", 16}, {"data", 16}, {"sp", 16}};

unsigned parse_field(std::string_view& text, const Field& field, unsigned max) {
  const std::string prefix = std::string(field.name) + "=";
  if (text.substr(0, prefix.size()) != prefix) {
    throw ChildContextError(std::string(CHILD_CONTEXT_VARIABLE) + ": expected '" + prefix + "'");
  }
  text.remove_prefix(prefix.size());
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, field.base);
  if (error != std::errc() || end == text.data() || value > max) {
    throw ChildContextError(std::string(CHILD_CONTEXT_VARIABLE) + ": bad value of '" + field.name + "'");
  }
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  if (!text.empty()) {
    if (text.front() != ' ') throw ChildContextError(std::string(CHILD_CONTEXT_VARIABLE) + ": expected a blank");
    text.remove_prefix(1);
  }
  return value;
}

// The memory file must be what a parent PC maps: anything else would be mapped as the PC's memory.
void check_memory_file(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(Memory::SIZE)) {
    throw ChildContextError(std::string(CHILD_CONTEXT_VARIABLE) + ": file descriptor " + std::to_string(fd) +
                            " is not a PC's memory");
  }
}

}  // namespace

std::string child_context_text(const ChildContext& child) {
  char text[80];
  std::snprintf(text, sizeof text, "fd=%d parent=%04X psp=%04X env=%04X data=%04X sp=%04X", child.memory_fd,
                child.parent_psp, child.image.psp, child.image.environment, child.image.data_segment,
                child.image.stack_top);
  return text;
}

ChildContext parse_child_context(std::string_view text) {
  ChildContext child;
  child.memory_fd = static_cast<int>(parse_field(text, FIELDS[0], 0x7FFFFFFF));
  child.parent_psp = static_cast<uint16_t>(parse_field(text, FIELDS[1], 0xFFFF));
  child.image.psp = static_cast<uint16_t>(parse_field(text, FIELDS[2], 0xFFFF));
  child.image.environment = static_cast<uint16_t>(parse_field(text, FIELDS[3], 0xFFFF));
  child.image.data_segment = static_cast<uint16_t>(parse_field(text, FIELDS[4], 0xFFFF));
  child.image.stack_top = static_cast<uint16_t>(parse_field(text, FIELDS[5], 0xFFFF));
  if (!text.empty()) throw ChildContextError(std::string(CHILD_CONTEXT_VARIABLE) + ": unexpected text at the end");
  return child;
}

std::optional<ChildContext> child_context_from_environment() {
  const char* text = std::getenv(CHILD_CONTEXT_VARIABLE);
  if (text == nullptr) return std::nullopt;
  ChildContext child = parse_child_context(text);
  check_memory_file(child.memory_fd);
  return child;
}

std::unique_ptr<Memory> child_memory(const ChildContext& child) {
  // Programs this child starts get the memory file passed on explicitly; nothing else inherits it.
  fcntl(child.memory_fd, F_SETFD, FD_CLOEXEC);
  return std::make_unique<Memory>(child.memory_fd);
}

int run_child(Pc& pc, const ChildContext& child, const ProgramMain& program, const Arguments& args) {
  return pc.run_loaded(program, args, child.image);
}

}  // namespace pc
