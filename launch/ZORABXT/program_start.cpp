#include "program_start.h"

#include "common/far_string.h"
#include "dos_calls.h"
#include "platform/dos/dos_errors.h"

namespace zorabxt {

namespace {

// The start's data in the launcher's stack: the file name, the command tail (length byte, text,
// CR) and the parameter block (environment 0: the launcher's own, the far address of the tail,
// two FCB addresses).
constexpr uint16_t NAME_BYTES = 128;
constexpr uint16_t TAIL_OFFSET = NAME_BYTES;
constexpr uint16_t TAIL_BYTES = 128;
constexpr uint16_t BLOCK_OFFSET = TAIL_OFFSET + TAIL_BYTES;
constexpr uint16_t BLOCK_BYTES = 14;
constexpr size_t MAX_TAIL_TEXT = TAIL_BYTES - 2;

bool has_extension(std::string_view name) {
  const size_t part = name.find_last_of("\\/:");
  const std::string_view last = part == std::string_view::npos ? name : name.substr(part + 1);
  return last.find('.') != std::string_view::npos;
}

bool names_its_place(std::string_view name) {
  return name.starts_with('\\') || name.starts_with('/') || (name.size() >= 2 && name[1] == ':');
}

void add_with_extensions(std::vector<std::string>& names, const std::string& name) {
  if (has_extension(name)) {
    names.push_back(name);
  } else {
    names.push_back(name + ".COM");
    names.push_back(name + ".EXE");
  }
}

}  // namespace

StartResult start_program(pc::Pc& pc, std::string_view name, const std::vector<std::string>& args) {
  if (name.size() >= NAME_BYTES) return {pc::dos_error::FILE_NOT_FOUND, 0};
  std::string tail;
  for (const std::string& arg : args) tail += " " + arg;
  if (tail.size() > MAX_TAIL_TEXT) tail.resize(MAX_TAIL_TEXT);

  pc::StackFrame frame(pc, BLOCK_OFFSET + BLOCK_BYTES);
  pc::Memory& m = pc.memory();
  const pc::FarPtr base = frame.address();
  const auto at = [&](uint16_t offset) {
    return pc::FarPtr{base.segment, static_cast<uint16_t>(base.offset + offset)};
  };
  kw::write_far_string(m, base, name);
  m.write8(at(TAIL_OFFSET).linear(), static_cast<uint8_t>(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) m.write8(at(TAIL_OFFSET).linear() + 1 + i, static_cast<uint8_t>(tail[i]));
  m.write8(at(TAIL_OFFSET).linear() + 1 + tail.size(), '\r');
  const uint32_t block = at(BLOCK_OFFSET).linear();
  m.write16(block, 0);
  m.write_far(block + 2, at(TAIL_OFFSET));
  m.write_far(block + 6, pc::FarPtr{});
  m.write_far(block + 10, pc::FarPtr{});

  pc::Regs r = pc.program_regs();
  r.ax = 0x4B00;
  r.ds = r.es = base.segment;
  r.dx = base.offset;
  r.bx = at(BLOCK_OFFSET).offset;
  pc.interrupt(0x21, r);
  if (r.carry()) return {r.ax, 0};
  pc::Regs code = pc.program_regs();
  code.set_ah(0x4D);
  pc.interrupt(0x21, code);
  return {0, code.al()};
}

std::vector<std::string> path_search_names(std::string_view name, std::string_view path) {
  std::vector<std::string> names;
  add_with_extensions(names, std::string(name));
  if (names_its_place(name)) return names;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(';', start), path.size());
    const std::string_view directory = path.substr(start, end - start);
    if (!directory.empty()) {
      const bool ends_with_backslash = directory.back() == '\\';
      add_with_extensions(names, std::string(directory) + (ends_with_backslash ? "" : "\\") + std::string(name));
    }
    start = end + 1;
  }
  return names;
}

StartResult start_along_path(pc::Pc& pc, std::string_view name, const std::vector<std::string>& args) {
  StartResult result{pc::dos_error::FILE_NOT_FOUND, 0};
  for (const std::string& candidate : path_search_names(name, environment_value(pc, "PATH"))) {
    result = start_program(pc, candidate, args);
    if (result.error != pc::dos_error::FILE_NOT_FOUND && result.error != pc::dos_error::PATH_NOT_FOUND) break;
  }
  return result;
}

}  // namespace zorabxt
