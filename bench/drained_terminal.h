// A pseudo-terminal whose output a thread reads and throws away, as a terminal window would
// take it: the benchmarks present the PC's screen to its slave side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace bench {

class DrainedTerminal {
 public:
  DrainedTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    reader_ = std::thread([this] {
      char buffer[16384];
      while (!done_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes_ += static_cast<uint64_t>(got);
      }
    });
  }
  ~DrainedTerminal() {
    done_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  uint64_t bytes() const { return bytes_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> done_{false};
  std::atomic<uint64_t> bytes_{0};
  std::thread reader_;
};

}  // namespace bench
