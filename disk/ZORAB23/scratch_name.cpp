#include "scratch_name.h"

#include <cstring>

#include "common/far_string.h"
#include "file_calls.h"
#include "platform/pc.h"
#include "program_data.h"

namespace zorab23 {

namespace {

constexpr uint16_t FIRST_X = 5;  // "X:\KW" comes first
constexpr uint16_t X_COUNT = 6;

pc::FarPtr name_address(pc::Pc& pc) { return {pc.data_segment(), SCRATCH_NAME}; }

uint16_t clock_number(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(0x2C);
  pc.interrupt(0x21, r);
  return static_cast<uint16_t>(r.dh() * 256 + r.dl());
}

bool exists(pc::Pc& pc) {
  const int handle = dos_open(pc, name_address(pc), OPEN_READ);
  if (handle < 0) return false;
  dos_close(pc, handle);
  return true;
}

}  // namespace

void set_scratch_drive(pc::Pc& pc, uint8_t drive) {
  std::string name = SCRATCH_TEMPLATE;
  name[0] = static_cast<char>(drive);
  kw::write_far_string(pc.memory(), name_address(pc), name);
}

void make_scratch_name_unique(pc::Pc& pc) {
  pc::Memory& m = pc.memory();
  const uint32_t x = pc::Memory::linear(pc.data_segment(), SCRATCH_NAME + FIRST_X);
  uint16_t number = clock_number(pc);
  for (int i = X_COUNT - 1; i >= 0; --i) {
    m.write8(x + i, static_cast<uint8_t>('0' + number % 10));
    number = static_cast<uint16_t>(number / 10);
  }
  for (uint8_t variant = 'a'; variant <= 'z' && exists(pc); ++variant) m.write8(x, variant);
}

std::string scratch_name(pc::Pc& pc) { return pc.memory().read_string(name_address(pc), SCRATCH_NAME_BYTES); }

}  // namespace zorab23
