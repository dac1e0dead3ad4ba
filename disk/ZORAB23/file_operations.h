// The five timed file operations. Each opens and closes the scratch file once before its
// stopwatch starts (the creation deletes it instead), then times its own open, its record
// transfers and its close. Each returns the elapsed hundredths, or FAILED when DOS refused a
// call or moved fewer bytes than asked.
#pragma once

#include <cstdint>
#include <span>

#include "platform/memory.h"

namespace pc {
class Pc;
}

namespace zorab23 {

inline constexpr uint16_t FAILED = 0xFFFF;

// What every operation is given: the file, the records and where their bytes come from.
struct FileTest {
  pc::FarPtr scratch_name;
  uint16_t record_count;
  pc::FarPtr io_buffer;
  uint16_t record_size;
  std::span<const uint16_t> order;  // the record numbers of the random operations
};

uint16_t seq_create(pc::Pc& pc, const FileTest& test);
uint16_t seq_write(pc::Pc& pc, const FileTest& test);
uint16_t seq_read(pc::Pc& pc, const FileTest& test);
uint16_t rand_write(pc::Pc& pc, const FileTest& test);
uint16_t rand_read(pc::Pc& pc, const FileTest& test);

}  // namespace zorab23
