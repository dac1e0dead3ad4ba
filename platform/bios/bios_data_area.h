// The BIOS data area at 0040:0000: where the BIOS keeps the machine's state, so a program that
// reads these bytes directly sees what the services see. One row per field, offsets in segment
// 0040h; and the power-on set-up of the area.
#pragma once

#include <cstdint>

namespace pc {

class Memory;

namespace bda {
inline constexpr uint16_t SEGMENT = 0x0040;
inline constexpr uint16_t LPT1_PORT = 0x08;       // word: the first printer port's I/O address
inline constexpr uint16_t EQUIPMENT = 0x10;       // word: the INT 11h equipment list
inline constexpr uint16_t MEMORY_SIZE_KB = 0x13;  // word: conventional memory, INT 12h
inline constexpr uint16_t VIDEO_MODE = 0x49;      // byte
inline constexpr uint16_t COLUMNS = 0x4A;         // word
inline constexpr uint16_t PAGE_SIZE = 0x4C;       // word, bytes of one display page
inline constexpr uint16_t PAGE_START = 0x4E;      // word, offset of the active page
inline constexpr uint16_t CURSOR_POS = 0x50;      // 8 words, one per page: column low, row high
inline constexpr uint16_t CURSOR_TYPE = 0x60;     // word: end line low, start line high
inline constexpr uint16_t ACTIVE_PAGE = 0x62;     // byte
inline constexpr uint16_t CRTC_PORT = 0x63;       // word: 3D4h colour, 3B4h monochrome
inline constexpr uint16_t MODE_CONTROL = 0x65;    // byte: the mode select register's last value
inline constexpr uint16_t PALETTE = 0x66;         // byte: the colour select register's last value
inline constexpr uint16_t LPT1_TIME_OUT = 0x78;   // byte: how long INT 17h waits on a busy LPT1
inline constexpr uint16_t SIZE = 0x100;
// Just past the area, at 0050:0000, the print-screen service keeps the state of its last run.
inline constexpr uint32_t PRINT_SCREEN_STATUS_LINEAR = 0x500;
// The printer's wait at power-on, in the BIOS's units of busy-line polls.
inline constexpr uint8_t LPT_DEFAULT_TIME_OUT = 20;
// LPT1's I/O address, the standard one of a parallel adapter.
inline constexpr uint16_t LPT1_DEFAULT_PORT = 0x378;
}  // namespace bda

// The equipment list's bits (INT 11h).
namespace equipment {
inline constexpr uint16_t DISKETTES = 0x0001;
inline constexpr uint16_t COPROCESSOR = 0x0002;
inline constexpr uint16_t VIDEO_MASK = 0x0030;
inline constexpr uint16_t VIDEO_80X25_COLOUR = 0x0020;
inline constexpr uint16_t VIDEO_MONOCHROME = 0x0030;
inline constexpr uint16_t ONE_PRINTER = 0x4000;
}  // namespace equipment

// The area as the power-on self test leaves it: 640K, one printer at 378h, a diskette drive, the
// video adapter and the coprocessor socket as the machine has them.
void bios_initialise_data_area(Memory& memory, bool monochrome, bool coprocessor_installed);

}  // namespace pc
