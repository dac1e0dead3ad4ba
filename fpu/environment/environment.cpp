#include "environment.h"

namespace fpu {

namespace {

constexpr uint8_t DOS_ALLOCATE_MEMORY = 0x48;
constexpr uint8_t DOS_FREE_MEMORY = 0x49;
constexpr uint8_t DOS_GET_PSP = 0x62;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint32_t MAX_ENVIRONMENT_BYTES = 0x8000;  // DOS keeps an environment within 32K

}  // namespace

std::vector<std::string> program_environment(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_GET_PSP);
  pc.interrupt(0x21, r);
  const pc::Memory& m = pc.memory();
  const uint16_t segment = m.read16(pc::Memory::linear(r.bx, PSP_ENVIRONMENT));
  std::vector<std::string> entries;
  const uint32_t begin = pc::Memory::linear(segment, 0);
  uint32_t at = begin;
  while (at < begin + MAX_ENVIRONMENT_BYTES && m.read8(at) != 0) {
    std::string entry;
    while (at < begin + MAX_ENVIRONMENT_BYTES && m.read8(at) != 0) entry += static_cast<char>(m.read8(at++));
    entries.push_back(std::move(entry));
    ++at;
  }
  return entries;
}

std::optional<std::string> find_entry(const std::vector<std::string>& environment, std::string_view prefix) {
  for (const std::string& entry : environment) {
    if (entry.starts_with(prefix)) return entry;
  }
  return std::nullopt;
}

EnvironmentBlock::EnvironmentBlock(pc::Pc& pc, const std::vector<std::string>& entries) : pc_(pc) {
  size_t bytes = 1;
  for (const std::string& entry : entries) bytes += entry.size() + 1;
  if (bytes > MAX_ENVIRONMENT_BYTES) return;
  pc::Regs r = pc.program_regs();
  r.set_ah(DOS_ALLOCATE_MEMORY);
  r.bx = static_cast<uint16_t>((bytes + 15) / 16);
  pc.interrupt(0x21, r);
  if (r.carry()) return;
  segment_ = r.ax;
  pc::Memory& m = pc.memory();
  uint32_t at = pc::Memory::linear(segment_, 0);
  for (const std::string& entry : entries) {
    for (const char c : entry) m.write8(at++, static_cast<uint8_t>(c));
    m.write8(at++, 0);
  }
  m.write8(at, 0);
}

EnvironmentBlock::~EnvironmentBlock() {
  if (segment_ == 0) return;
  pc::Regs r = pc_.program_regs();
  r.set_ah(DOS_FREE_MEMORY);
  r.es = segment_;
  pc_.interrupt(0x21, r);
}

}  // namespace fpu
