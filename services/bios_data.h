// A byte of the BIOS data area (segment 40h), read from memory as a program reads it.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace services {

inline constexpr uint16_t CRT_PORT_LOW = 0x63;  // low byte of the video controller's port
inline constexpr uint8_t COLOUR_CRT_PORT_LOW = 0xD4;
inline constexpr uint8_t MONOCHROME_CRT_PORT_LOW = 0xB4;

uint8_t bios_data_byte(pc::Pc& pc, uint16_t offset);

}  // namespace services
