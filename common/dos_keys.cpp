/*
 * Keys are read and polled through INT 21h, with the function number in AH and the answer in AL.
 */
#include "common/dos_keys.h"

#include "platform/pc.h"

namespace kw {

namespace {

constexpr uint8_t DOS_READ_KEY = 0x08;
constexpr uint8_t DOS_KEY_WAITING = 0x0B;

uint8_t dos_key_call(pc::Pc& pc, uint8_t function) {
  pc::Regs r = pc.program_regs();
  r.set_ah(function);
  pc.interrupt(0x21, r);
  return r.al();
}

}  // namespace

uint8_t read_key(pc::Pc& pc) { return dos_key_call(pc, DOS_READ_KEY); }

bool key_waiting(pc::Pc& pc) { return dos_key_call(pc, DOS_KEY_WAITING) != 0; }

uint8_t read_upper_key(pc::Pc& pc) {
  const uint8_t key = read_key(pc);
  // Only a-z change; the 0 that DOS returns first for an extended key passes through.
  return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

}  // namespace kw
