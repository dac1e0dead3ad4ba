// The sectors of a directory drive whose disk cannot be read directly (no block device under
// it, as on tmpfs, overlay or btrfs, or one the user may not read): a file of its own on the
// same file system, ".kestrelwick-sectors" in the drive's directory, 8 MiB of 512-byte sectors.
// It is made once, written in full so that every sector is allocated on the disk, and left for
// the next run; its name is no DOS name, so programs never see it. Reads use O_DIRECT; where
// the file system refuses it, each read's pages are dropped from the host's cache right after
// (posix_fadvise DONTNEED), so a timed read comes from the disk either way. Read-only.
#pragma once

#include <cstdint>
#include <span>

#include "platform/disk/host_direct_io.h"
#include "platform/disk/sector_device.h"

namespace pc {

class HostSectorFile : public SectorDevice {
 public:
  static constexpr const char* NAME = ".kestrelwick-sectors";
  static constexpr uint32_t SECTOR_BYTES = 512;
  static constexpr uint32_t SECTORS = 16384;

  // Opens the sector file in `directory_fd`, making it first when it is missing or has another
  // size. Throws std::system_error when it can be neither opened nor made.
  explicit HostSectorFile(int directory_fd);
  ~HostSectorFile() override;
  HostSectorFile(const HostSectorFile&) = delete;
  HostSectorFile& operator=(const HostSectorFile&) = delete;

  // Whether reads are O_DIRECT (else buffered and dropped after each read).
  bool direct() const { return reads_.mode() == DirectReads::Mode::direct; }

  // What sector n holds: its number in the first four bytes (little-endian), then filler that
  // no file system compresses away.
  static void fill_sector(uint32_t n, std::span<uint8_t> sector);

  uint32_t sector_bytes() const override { return SECTOR_BYTES; }
  uint32_t sector_count() const override { return SECTORS; }
  bool read_only() const override { return true; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override;
  SectorResult write(uint32_t, std::span<const uint8_t>) override { return SectorResult::write_protected; }

 private:
  int fd_ = -1;
  DirectReads reads_;
};

}  // namespace pc
