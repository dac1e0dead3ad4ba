// The stand-in for a disk that cannot be read directly (no block device under the drive, as on
// tmpfs, overlay or btrfs, or one the user may not read): a file of 512-byte sectors on the
// drive's own file system, large enough that random reads and seeks over it cross a realistic
// part of the disk (1 GiB unless the configuration says otherwise, less where the file system
// has not twice that free). It is made once, written in full so that every sector is allocated
// on the disk and no read meets a hole, and kept for later runs in the user's cache directory
// when that lies on the drive's file system, else beside the drive's files under a name that
// is no DOS name, so programs never see it (host_disk.h chooses the place).
//
// Reads use O_DIRECT; where the file system refuses it, each read's pages are dropped from the
// host's cache right after (posix_fadvise DONTNEED), so a timed read comes from the disk either
// way. Read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/storage/host_io/host_direct_io.h"
#include "platform/storage/sector_device.h"

namespace pc {

class HostSectorFile : public SectorDevice {
 public:
  static constexpr const char* CACHE_NAME = "sectors";               // in the cache directory
  static constexpr const char* DRIVE_NAME = ".kestrelwick-sectors";  // in the drive's directory
  static constexpr uint32_t SECTOR_BYTES = 512;
  static constexpr uint32_t SECTORS_PER_MIB = (1u << 20) / SECTOR_BYTES;

  // Opens the sector file `name` in `directory_fd` (`path` names it in messages and on the
  // record), first making it when it is missing or of a size it should not keep: at most
  // `wanted_mib` MiB, no more than half of what the file system has free for it, and no more
  // than the process's file-size limit (ulimit -f) lets it write. Throws
  // std::system_error naming the file when it can be neither opened nor made.
  HostSectorFile(int directory_fd, const std::string& name, std::string path, uint32_t wanted_mib);
  ~HostSectorFile() override;
  HostSectorFile(const HostSectorFile&) = delete;
  HostSectorFile& operator=(const HostSectorFile&) = delete;

  // Whether reads are O_DIRECT (else buffered and dropped after each read).
  bool direct() const { return reads_.mode() == DirectReads::Mode::direct; }
  // The seconds making the file took in this run; none when it was there already.
  std::optional<double> seconds_to_make() const { return seconds_to_make_; }

  // What sector n holds: its number in the first four bytes (little-endian), then filler that
  // no file system compresses away.
  static void fill_sector(uint32_t n, std::span<uint8_t> sector);

  uint32_t sector_bytes() const override { return SECTOR_BYTES; }
  uint32_t sector_count() const override { return sectors_; }
  bool read_only() const override { return true; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override;
  SectorResult write(uint32_t, std::span<const uint8_t>) override { return SectorResult::write_protected; }
  std::string source() const override { return path_; }
  std::string setup_note() const override;

 private:
  // The descriptor of the file of sectors_ sectors, made first where it is not there.
  int open_or_make(int directory_fd, const std::string& name);

  std::string path_;
  uint32_t sectors_ = 0;
  std::optional<double> seconds_to_make_;
  int fd_ = -1;
  DirectReads reads_;
};

// The number of sectors the file should have: `existing_bytes` (0: none) kept when it is whole
// MiB, not above `wanted_mib` and at least what would be made now; else the wanted size, cut
// to half of `free_bytes` + `existing_bytes` in whole MiB. 0 when not even 1 MiB has room.
uint32_t sector_file_sectors(uint64_t existing_bytes, uint64_t free_bytes, uint32_t wanted_mib);

}  // namespace pc
