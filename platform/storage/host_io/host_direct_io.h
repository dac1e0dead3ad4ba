// Reads of whole sectors at a byte offset of a host file or block device, as every sector
// device on the host makes them: through a buffer aligned for O_DIRECT, with the host's errors
// told as SectorResult (host_errors.h). Where the file system refuses O_DIRECT, at the open or
// at a transfer, the reads are ordinary ones and the pages read are dropped from the host's
// cache right after each read, so that the next read of the same sectors comes from the disk
// again.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/storage/sector_device.h"

namespace pc {

class DirectReads {
 public:
  enum class Mode { direct, drop_after_read };

  // Reads of `fd`, which stays the caller's and is used for nothing else that its status flags
  // matter to: direct when it was opened with O_DIRECT, else dropped after each read.
  explicit DirectReads(int fd);
  Mode mode() const { return mode_; }

  // Reads out.size() bytes at `offset`; both are whole sectors of the device. The end of the
  // file or device before all of them: sector_not_found. A direct transfer the file system
  // refuses for its alignment (EINVAL) turns the descriptor into one of ordinary reads, for
  // this read and every later one.
  SectorResult read(uint64_t offset, std::span<uint8_t> out);

  // Ordinary reads from now on, dropped after each.
  void stop_direct();

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  int fd_;
  Mode mode_;
  std::unique_ptr<uint8_t, Free> buffer_;
};

}  // namespace pc
