// The native engine's 16-bit segments: LDT descriptors whose bases point into the PC's memory.
//
// Every real-mode segment the 16-bit code uses gets a pair of neighbouring LDT entries with the
// same base: a writable data segment (for DS, ES, SS) and a readable code segment (for CS), so the
// other kind of the same segment is always selector +/- 8. Pairs are made when the PC prepares a
// segment (as it places code or data there, before any call into it) or else on first use, and
// kept until the table is destroyed; a selector maps back to its segment through the pair.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc::native {

enum class SegmentKind { data, code };

// Why this kernel gives the process no 16-bit LDT segments (no modify_ldt, modify_ldt forbidden,
// or 16-bit segments refused), or nothing when it gives them. Any other answer of the kernel is a
// fault of ours and throws std::system_error.
std::optional<std::string> ldt_refusal();

// Selectors carry the table indicator (LDT) and requested privilege 3 in their low three bits.
constexpr bool is_ldt_selector(uint16_t selector) { return (selector & 7) == 7; }

class SegmentTable {
 public:
  explicit SegmentTable(uint32_t memory_base);
  ~SegmentTable();
  SegmentTable(const SegmentTable&) = delete;
  SegmentTable& operator=(const SegmentTable&) = delete;

  // The selector of `segment` (made on first use). Throws std::runtime_error when the LDT is full.
  uint16_t selector(uint16_t segment, SegmentKind kind);
  // Makes the pair of `segment` now if it has none, so that no later `selector` writes the LDT.
  void prepare(uint16_t segment) { pair_for(segment); }
  // How many LDT entries this table has written so far (two for each segment it made).
  uint64_t descriptors_written() const { return descriptors_written_; }
  // The segment a selector of this table stands for; nothing for any other value.
  std::optional<uint16_t> segment_of(uint16_t selector) const;
  bool is_code(uint16_t selector) const { return segment_of(selector) && ((selector >> 3) & 1) == 1; }

 private:
  uint16_t pair_for(uint16_t segment);

  // Tables of zeros from calloc, whose large blocks are fresh pages that the kernel clears only
  // when first touched: a PC uses a handful of the 65536 segments, and an engine is made as a
  // program starts (twice, with the one that finds whether the host runs 16-bit code).
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  template <typename T>
  using Zeroed = std::unique_ptr<T[], Free>;

  uint32_t memory_base_;
  Zeroed<uint16_t> pair_of_segment_;  // 65536 entries: the segment's pair + 1, 0 for none yet
  Zeroed<uint32_t> segment_of_pair_;  // one per pair of the LDT: its segment + 1, 0 when not ours
  std::vector<uint16_t> pairs_;       // the pairs this table owns, freed on destruction
  uint64_t descriptors_written_ = 0;
};

}  // namespace pc::native
