// The assembled instruction mix (instruction_mix.S), as bytes to load into a code segment of
// the PC with `pc.load_code` and call there with `pc.call`.
#pragma once

#include <cstdint>
#include <span>

namespace zorab28 {

std::span<const uint8_t> instruction_mix_code();
// The offset of `instruction_mix` in those bytes.
uint16_t instruction_mix_entry();

}  // namespace zorab28
