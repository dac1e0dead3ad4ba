#include "algorithms.h"

#include "common/random.h"
#include "common/stopwatch.h"

namespace zorab21 {

namespace {

constexpr uint16_t STRING_CHARACTERS = STRING_SLOT_BYTES - 1;

// Tells the compiler that everything stored through any pointer up to here may be read by code it
// cannot see, so the work on the frame is done in full and before the stopwatch stops. It emits
// no instruction.
void keep_results(const uint8_t* data) { asm volatile("" : : "r"(data) : "memory"); }

// Byte by byte as unsigned values, up to the first difference or the terminating NUL.
int compare_strings(const uint8_t* a, const uint8_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

// The characters up to and including the NUL.
void copy_string(uint8_t* to, const uint8_t* from) {
  do {
    *to++ = *from;
  } while (*from++ != 0);
}

void fill_strings(uint8_t* slots) {
  kw::RandomGenerator random;
  for (uint16_t i = 0; i < STRING_COUNT; ++i) {
    uint8_t* slot = slots + i * STRING_SLOT_BYTES;
    for (uint16_t j = 0; j < STRING_CHARACTERS; ++j) slot[j] = static_cast<uint8_t>(random.draw());
    slot[STRING_CHARACTERS] = 0;
  }
}

void exchange_sort(uint8_t* slots, uint8_t* temporary) {
  for (uint16_t i = 0; i + 1 < STRING_COUNT; ++i) {
    uint8_t* slot_i = slots + i * STRING_SLOT_BYTES;
    for (uint16_t j = i + 1; j < STRING_COUNT; ++j) {
      uint8_t* slot_j = slots + j * STRING_SLOT_BYTES;
      if (compare_strings(slot_i, slot_j) > 0) {
        copy_string(temporary, slot_j);
        copy_string(slot_j, slot_i);
        copy_string(slot_i, temporary);
      }
    }
  }
}

void sieve_pass(uint8_t* flags) {
  for (uint16_t i = 0; i < SIEVE_FLAGS; ++i) flags[i] = 1;
  for (uint16_t i = 0; i < SIEVE_FLAGS; ++i) {
    if (flags[i] == 0) continue;
    const uint16_t prime = static_cast<uint16_t>(i + i + 3);
    for (uint32_t k = i + prime; k < SIEVE_FLAGS; k += prime) flags[k] = 0;
  }
}

}  // namespace

uint16_t string_sort_and_move(pc::Pc& pc) {
  pc::StackFrame frame(pc, STRING_FRAME_BYTES);
  uint8_t* slots = pc.memory().at(frame.linear());
  uint8_t* temporary = slots + STRING_COUNT * STRING_SLOT_BYTES;
  fill_strings(slots);
  kw::stopwatch_start(pc);
  exchange_sort(slots, temporary);
  keep_results(slots);
  return kw::stopwatch_stop(pc);
}

uint16_t prime_sieve(pc::Pc& pc, uint16_t passes) {
  pc::StackFrame frame(pc, SIEVE_FLAGS);
  uint8_t* flags = pc.memory().at(frame.linear());
  kw::stopwatch_start(pc);
  for (uint16_t pass = 0; pass < passes; ++pass) {
    sieve_pass(flags);
    keep_results(flags);  // each pass is done in full, not only the last
  }
  return kw::stopwatch_stop(pc);
}

}  // namespace zorab21
