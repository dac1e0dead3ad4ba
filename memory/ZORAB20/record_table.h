// The test area's geometry and the records the loops visit.
//
// 256K as 4,096 records of 64 bytes, seen as 16 blocks of 16K. `record_table` holds the record
// number of each of the 16,384 accesses; every loop visits the same records in the same order.
#pragma once

#include <cstdint>

namespace pc {
class Memory;
}

namespace zorab20 {

inline constexpr uint16_t RECORD_BYTES = 64;
inline constexpr uint16_t RECORD_COUNT = 4096;
inline constexpr uint16_t BLOCK_BYTES = 16384;
inline constexpr uint16_t BLOCK_COUNT = 16;
inline constexpr uint16_t ACCESS_COUNT = 16384;
inline constexpr uint16_t RECORD_TABLE_BYTES = ACCESS_COUNT * 2;
inline constexpr uint16_t RECORD_SEED = 1;

// The 16,384 record numbers (0 to 4095) from a generator seeded with 1, as words at `table`.
void fill_record_table(pc::Memory& memory, uint32_t table);

struct RecordPlace {
  uint16_t block;   // 0 to 15
  uint16_t offset;  // inside the 16K block
};

// (record × 4) × size as a 32-bit product: the high word is the block, the low word shifted
// right by two the offset. Holds for every record size that divides 16K.
constexpr RecordPlace record_place(uint16_t record, uint16_t size) {
  const uint32_t product = uint32_t{static_cast<uint16_t>(record * 4)} * size;
  return {static_cast<uint16_t>(product >> 16), static_cast<uint16_t>(static_cast<uint16_t>(product) >> 2)};
}

}  // namespace zorab20
