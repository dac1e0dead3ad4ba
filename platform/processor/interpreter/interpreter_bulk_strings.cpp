// Repeated string instructions run many elements at a time: a copy or fill at the host's speed, a
// search as one tight loop, with the same memory, registers and flags as element by element.
//
// A run is as long as CX and the budget of steps allow, and ends before either offset would wrap
// at the end of its segment, so that its bytes are contiguous; the element that wraps goes the
// slow way. A run that writes into the prefetch window goes the slow way too (queued_write). MOVS
// whose destination lies ahead of its source in the direction it runs reads bytes it has itself
// written: at a distance that is a whole number of elements it is a repeating pattern, copied a
// distance at a time; at any other distance it goes element by element. The timed interpreter
// runs them in bulk too: it charges a REP's elements by their count, where the interrupt source
// is asked and at the end, which a run in bulk leaves where they were.
#include <algorithm>

#include "platform/processor/interpreter/interpreter_core.h"

namespace pc {

namespace {

// Elements of `size` bytes from `offset`, stepping up or down, before one would wrap.
uint32_t elements_inside(uint16_t offset, unsigned size, bool down) {
  if (!down) return (0x10000u - offset) / size;
  return offset + size - 1 > 0xFFFFu ? 0 : offset / size + 1;
}

// The linear bytes of `n` elements from base:offset: the lowest and how many.
struct Bytes {
  uint32_t low;
  uint32_t count;
};

Bytes bytes_of(uint32_t base, uint16_t offset, uint32_t n, unsigned size, bool down) {
  const uint32_t count = n * size;
  const uint32_t first = base + offset;
  return {down ? first + size - count : first, count};
}

// MOVS of `count` bytes from `from` to `to` (the lowest bytes of each), as the elements would
// copy them one after another in the direction they run; false when that is not a pattern of
// whole elements.
bool copy_as_elements(uint8_t* to, const uint8_t* from, uint32_t count, unsigned size, bool down) {
  const auto ahead = down ? from - to : to - from;  // how far the writes run ahead of the reads
  if (ahead <= 0 || ahead >= static_cast<ptrdiff_t>(count)) {
    std::memmove(to, from, count);
    return true;
  }
  const auto distance = static_cast<uint32_t>(ahead);
  if (distance % size != 0) return false;
  if (!down) {
    for (uint32_t at = 0; at < count; at += distance) std::memcpy(to + at, from + at, std::min(distance, count - at));
  } else {
    for (uint32_t high = count; high > 0;) {
      const uint32_t low = high > distance ? high - distance : 0;
      std::memcpy(to + low, from + low, high - low);
      high = low;
    }
  }
  return true;
}

}  // namespace

bool InterpreterCore::touches_prefetch_window(uint32_t low, uint32_t count) const {
  const uint32_t window = window_base_ + ip_;
  return low - window < watched_bytes_ || window - low < count;
}

template <typename T>
uint32_t InterpreterCore::string_in_bulk(uint8_t opcode, uint32_t limit, bool& stopped) {
  constexpr unsigned SIZE = sizeof(T);
  const uint8_t kind = opcode & 0xFE;
  const bool down = flag_set(flag::DF);
  const bool uses_source = kind == 0xA4 || kind == 0xA6 || kind == 0xAC;
  const bool uses_destination = kind != 0xAC;
  uint32_t n = limit;
  if (uses_source) n = std::min(n, elements_inside(reg_[SI], SIZE, down));
  if (uses_destination) n = std::min(n, elements_inside(reg_[DI], SIZE, down));
  if (n < 2) return 0;

  const uint32_t source_base = segment_base(data_segment());
  const uint32_t destination_base = segment_base(ES);
  const Bytes source = bytes_of(source_base, reg_[SI], n, SIZE, down);
  const Bytes destination = bytes_of(destination_base, reg_[DI], n, SIZE, down);
  const auto element_at = [&](uint32_t base, uint16_t offset, uint32_t i) {
    const uint32_t step = i * SIZE;
    T v;
    std::memcpy(&v, mem_ + base + (down ? offset - step : offset + step), SIZE);
    return v;
  };
  // The pointers after `done` elements.
  const auto advance = [&](uint16_t& pointer, uint32_t done) {
    const uint32_t moved = done * SIZE;
    pointer = static_cast<uint16_t>(down ? pointer - moved : pointer + moved);
  };

  uint32_t done = n;
  stopped = false;
  switch (kind) {
    case 0xA4:  // MOVS
      if (touches_prefetch_window(destination.low, destination.count)) return 0;
      if (!copy_as_elements(mem_ + destination.low, mem_ + source.low, destination.count, SIZE, down)) return 0;
      advance(reg_[SI], n);
      advance(reg_[DI], n);
      break;
    case 0xAA: {  // STOS
      if (touches_prefetch_window(destination.low, destination.count)) return 0;
      const T value = reg<T>(AX);
      uint8_t* const to = mem_ + destination.low;
      if constexpr (SIZE == 1) {
        std::memset(to, value, destination.count);
      } else {
        for (uint32_t i = 0; i < n; ++i) std::memcpy(to + i * SIZE, &value, SIZE);
      }
      advance(reg_[DI], n);
      break;
    }
    case 0xAC:  // LODS: only the last element stays
      reg<T>(AX) = element_at(source_base, reg_[SI], n - 1);
      advance(reg_[SI], n);
      break;
    case 0xA6:    // CMPS: source minus destination
    case 0xAE: {  // SCAS: accumulator minus destination
      const bool while_equal = rep_ == 0xF3;
      const T accumulator = reg<T>(AX);
      const auto left = [&](uint32_t i) { return kind == 0xA6 ? element_at(source_base, reg_[SI], i) : accumulator; };
      uint32_t i = 0;
      while (i < n && (left(i) == element_at(destination_base, reg_[DI], i)) == while_equal) ++i;
      stopped = i < n;
      done = stopped ? i + 1 : n;
      alu::sub<T>(flags_, left(done - 1), element_at(destination_base, reg_[DI], done - 1));
      if (kind == 0xA6) advance(reg_[SI], done);
      advance(reg_[DI], done);
      break;
    }
    default: return 0;
  }
  string_elements_ += done;
  return done;
}

template uint32_t InterpreterCore::string_in_bulk<uint8_t>(uint8_t, uint32_t, bool&);
template uint32_t InterpreterCore::string_in_bulk<uint16_t>(uint8_t, uint32_t, bool&);

}  // namespace pc
