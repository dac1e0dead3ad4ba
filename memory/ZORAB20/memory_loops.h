// The six timed loops. Each starts the stopwatch just before its first access, stops it just
// after its last, and returns the elapsed hundredths. Access k copies record record_table[k]
// with one forward byte-string move: nothing else happens between the two stopwatch calls but
// the table lookup, the block and offset computation, and one EMS map call or one BIOS block
// move.
//
// The tables are near: offsets in the program's data segment. `local_record` lies there too.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace pc {
class Pc;
}

namespace zorab20 {

// Block b of the conventional area is the DOS block whose segment is block_table[b].
uint16_t conv_read(pc::Pc& pc, pc::FarPtr local_record, uint16_t block_table, uint16_t record_table, uint16_t count,
                   uint16_t size);
uint16_t conv_write(pc::Pc& pc, pc::FarPtr local_record, uint16_t block_table, uint16_t record_table, uint16_t count,
                    uint16_t size);

// Block b is logical page b of `handle`, mapped into physical page 0 of the frame for every access.
uint16_t ems_read(pc::Pc& pc, pc::FarPtr local_record, uint16_t page_frame, uint16_t record_table, uint16_t count,
                  uint16_t size, uint16_t handle);
uint16_t ems_write(pc::Pc& pc, pc::FarPtr local_record, uint16_t page_frame, uint16_t record_table, uint16_t count,
                   uint16_t size, uint16_t handle);

// Record r is at (base_high << 16) + r × size in physical memory, moved by the BIOS.
uint16_t ext_read(pc::Pc& pc, pc::FarPtr local_record, uint16_t base_high, uint16_t record_table, uint16_t count,
                  uint16_t size);
uint16_t ext_write(pc::Pc& pc, pc::FarPtr local_record, uint16_t base_high, uint16_t record_table, uint16_t count,
                   uint16_t size);

}  // namespace zorab20
