// INT 15h: the AT BIOS's extended-memory size (88h) and block move (87h).
//
// The block move takes a table of six 8-byte segment descriptors at ES:SI, as a protected-mode
// GDT: 0 null, 1 the table itself (the BIOS's), 2 source, 3 target, 4 and 5 the BIOS's code and
// stack. Source and target descriptors: bytes 0-1 the segment limit, 2-4 the 24-bit physical
// base (low word first), 5 the access rights, 6-7 zero. CX words go from source offset 0 to
// target offset 0, as REP MOVSW would in protected mode.
#include "platform/bios/bios_at_services.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/devices/extended_memory.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint32_t SOURCE_DESCRIPTOR = 2 * 8;
constexpr uint32_t TARGET_DESCRIPTOR = 3 * 8;
constexpr uint16_t MOST_WORDS = 0x8000;  // one 64K segment

// Access rights: present (bit 7), a code or data segment (bit 4), data rather than code (bit 3
// clear), writable (bit 1).
constexpr uint8_t ACCESS_PRESENT = 0x80;
constexpr uint8_t ACCESS_SEGMENT = 0x10;
constexpr uint8_t ACCESS_CODE = 0x08;
constexpr uint8_t ACCESS_WRITABLE = 0x02;
constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;

struct Descriptor {
  uint16_t limit = 0;
  uint32_t base = 0;
  uint8_t access = 0;
};

Descriptor read_descriptor(const Memory& m, uint32_t at) {
  return Descriptor{m.read16(at), m.read16(at + 2) | (uint32_t{m.read8(at + 4)} << 16), m.read8(at + 5)};
}

// Whether `bytes` from offset 0 lie inside the segment and it may be read (or written).
bool usable(const Descriptor& d, uint32_t bytes, bool written) {
  if ((d.access & (ACCESS_PRESENT | ACCESS_SEGMENT)) != (ACCESS_PRESENT | ACCESS_SEGMENT)) return false;
  if (written && (d.access & (ACCESS_CODE | ACCESS_WRITABLE)) != ACCESS_WRITABLE) return false;
  return bytes == 0 || bytes - 1 <= d.limit;
}

// The 24-bit physical address space as the AT's bus sees it: the first megabyte is the PC's
// memory, extended memory follows, and nothing answers beyond it (reads give FFh, writes vanish).
class PhysicalMemory {
 public:
  explicit PhysicalMemory(Pc& pc) : memory_(pc.memory()), extended_(pc.extended_memory()) {}

  void read(uint32_t address, uint8_t* out, uint32_t bytes) const {
    for (uint32_t done = 0; done < bytes;) {
      const Run run = run_at((address + done) & ADDRESS_MASK, bytes - done);
      if (run.at) {
        std::memcpy(out + done, run.at, run.bytes);
      } else {
        std::memset(out + done, 0xFF, run.bytes);
      }
      done += run.bytes;
    }
  }

  void write(uint32_t address, const uint8_t* in, uint32_t bytes) const {
    for (uint32_t done = 0; done < bytes;) {
      const Run run = run_at((address + done) & ADDRESS_MASK, bytes - done);
      if (run.at) std::memcpy(run.at, in + done, run.bytes);
      done += run.bytes;
    }
  }

 private:
  // The longest stretch from `address` (at most `wanted` bytes) that lies in one memory, and
  // where it is; nullptr for addresses that no memory answers.
  struct Run {
    uint8_t* at;
    uint32_t bytes;
  };
  Run run_at(uint32_t address, uint32_t wanted) const {
    if (address < EXTENDED_MEMORY_BASE) return {memory_.at(address), std::min(wanted, EXTENDED_MEMORY_BASE - address)};
    const uint32_t offset = address - EXTENDED_MEMORY_BASE;
    if (offset < extended_.size_bytes()) {
      return {extended_.at(offset), std::min(wanted, extended_.size_bytes() - offset)};
    }
    return {nullptr, std::min(wanted, ADDRESS_MASK + 1 - address)};
  }

  Memory& memory_;
  ExtendedMemory& extended_;
};

void move_block(Pc& pc, Regs& r) {
  const uint32_t table = Memory::linear(r.es, r.si);
  const Descriptor source = read_descriptor(pc.memory(), table + SOURCE_DESCRIPTOR);
  const Descriptor target = read_descriptor(pc.memory(), table + TARGET_DESCRIPTOR);
  const uint32_t bytes = 2u * r.cx;
  if (r.cx > MOST_WORDS || !usable(source, bytes, false) || !usable(target, bytes, true)) {
    r.set_ah(BLOCK_MOVE_EXCEPTION);
    r.set_carry(true);
    return;
  }
  // Through a buffer, so that an overlapping move cannot read what it has just written. It stays
  // uninitialised: only the bytes read into it are written out.
  std::array<uint8_t, 2 * MOST_WORDS> buffer;
  const PhysicalMemory physical(pc);
  physical.read(source.base, buffer.data(), bytes);
  physical.write(target.base, buffer.data(), bytes);
  r.set_ah(0);
  r.set_carry(false);
}

}  // namespace

void bios_at_services(Pc& pc, Regs& r) {
  switch (r.ah()) {
    case 0x87:  // move block: CX words, ES:SI the descriptor table
      move_block(pc, r);
      break;
    case 0x88:  // extended memory size: AX = kilobytes above 1 MB
      r.ax = static_cast<uint16_t>(std::min<uint32_t>(pc.extended_memory().size_kb(), 0xFFFF));
      r.set_carry(false);
      break;
    default:  // unhandled: function not supported
      r.set_ah(AT_SERVICE_UNSUPPORTED);
      r.set_carry(true);
      break;
  }
}

}  // namespace pc
