#include "instruction_mix.h"

extern "C" {
extern const uint8_t instruction_mix_begin[];
extern const uint8_t instruction_mix_end[];
extern const uint8_t instruction_mix[];
}

namespace zorab28 {

std::span<const uint8_t> instruction_mix_code() { return {instruction_mix_begin, instruction_mix_end}; }

uint16_t instruction_mix_entry() { return static_cast<uint16_t>(instruction_mix - instruction_mix_begin); }

}  // namespace zorab28
