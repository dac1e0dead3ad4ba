// The PC's real-mode address space: 1 MB plus the 64 KB that FFFF:0010 and up reach on an AT.
//
// It lives in one memory file mapped below 4 GB, so that the native engine's 16-bit segments can
// point into it and a child program can map the very same pages (a companion writes its result
// into its parent's memory for real).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace pc {

// A real-mode far address.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  constexpr uint32_t linear() const { return segment * 16u + offset; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

class Memory {
 public:
  static constexpr uint32_t SIZE = 0x110000;

  // A fresh, zeroed address space in a new memory file.
  Memory();
  // The address space of the memory file `fd` (inherited from a parent program).
  explicit Memory(int fd);
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  int fd() const { return fd_; }
  uint8_t* base() const { return base_; }

  // Makes every page of the memory resident, once; timed work calls it before it starts (see
  // memory.cpp).
  void make_resident() {
    if (!resident_) populate();
  }

  static constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return segment * 16u + offset; }

  uint8_t* at(uint32_t linear) const { return base_ + linear; }
  uint8_t* at(FarPtr p) const { return at(p.linear()); }

  uint8_t read8(uint32_t a) const { return base_[a]; }
  void write8(uint32_t a, uint8_t v) { base_[a] = v; }
  // Words are little-endian, as on the 8086. On a little-endian host a word is one load or store
  // (the byte-by-byte form compiles to two of each and the shifts).
  uint16_t read16(uint32_t a) const {
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t v;
      std::memcpy(&v, base_ + a, sizeof v);
      return v;
    }
    return static_cast<uint16_t>(base_[a] | (base_[a + 1] << 8));
  }
  void write16(uint32_t a, uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(base_ + a, &v, sizeof v);
      return;
    }
    base_[a] = static_cast<uint8_t>(v);
    base_[a + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint32_t read32(uint32_t a) const { return read16(a) | (uint32_t{read16(a + 2)} << 16); }
  void write32(uint32_t a, uint32_t v) {
    write16(a, static_cast<uint16_t>(v));
    write16(a + 2, static_cast<uint16_t>(v >> 16));
  }
  void write_bytes(uint32_t a, std::span<const uint8_t> bytes) { std::memcpy(base_ + a, bytes.data(), bytes.size()); }
  void read_bytes(uint32_t a, std::span<uint8_t> out) const { std::memcpy(out.data(), base_ + a, out.size()); }

  // The text at `at` up to its NUL: at most `max_bytes` of it, and never past the end of the
  // segment, where a 16-bit offset would wrap.
  std::string read_string(FarPtr where, size_t max_bytes = 0x10000) const;

  FarPtr read_far(uint32_t a) const { return {read16(a + 2), read16(a)}; }
  void write_far(uint32_t a, FarPtr p) {
    write16(a, p.offset);
    write16(a + 2, p.segment);
  }

 private:
  void map();
  void populate();

  int fd_ = -1;
  uint8_t* base_ = nullptr;
  bool resident_ = false;
};

}  // namespace pc
