#include "platform/frontend/keys/stdin_keys.h"

#include <poll.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>

#include "platform/frontend/keys/key_decoder_tables.h"
#include "platform/host_signals.h"

namespace pc {

namespace {

constexpr size_t READ_CHUNK_BYTES = 4096;
constexpr Key ENTER{0x1C, 0x0D};

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1'000'000;
}

}  // namespace

// Reads the next piece of the input if one has come, or with `wait` once it comes.
void StdinKeys::read_input(bool wait) {
  // The ending fd wakes a wait when a signal asks the program to end (host_signals.h).
  pollfd fds[2] = {{fd_, POLLIN, 0}, {host_ending_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, wait ? -1 : 0);
  if (ready < 0 && errno != EINTR) end_input();
  if (ready <= 0 || fds[0].revents == 0) return;
  uint8_t bytes[READ_CHUNK_BYTES];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n > 0) {
    decode(std::span(bytes, static_cast<size_t>(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    end_input();  // the end of the input, or an input that cannot be read any more
  }
}

void StdinKeys::decode(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    const bool line_end_continues = after_cr_ && byte == '\n';
    after_cr_ = byte == '\r';
    if (line_end_continues) continue;
    if (byte == '\r' || byte == '\n') {
      add(ENTER);
    } else if (auto key = key_for_byte(byte)) {
      add(*key);
    } else {
      add(Key{0, byte});
    }
  }
}

// The patience starts again with every key the program takes.
void StdinKeys::poll(Keyboard& keyboard) {
  const int64_t now = monotonic_ms();
  if (polling_since_ms_ < 0) polling_since_ms_ = now;
  if (now - polling_since_ms_ < POLL_PATIENCE_MS) return;
  if (take_polled(keyboard)) polling_since_ms_ = -1;
}

bool StdinKeys::wait(Keyboard& keyboard) {
  if (!ReadAheadKeys::wait(keyboard)) return false;
  polling_since_ms_ = -1;
  return true;
}

}  // namespace pc
