#include "platform/frontend/keys/read_ahead_keys.h"

#include "platform/host_signals.h"

namespace pc {

void ReadAheadKeys::take(Keyboard& keyboard) {
  keyboard.push(keys_.front());
  keys_.pop_front();
}

bool ReadAheadKeys::take_polled(Keyboard& keyboard) {
  if (keys_.empty() && !input_ended_) read_input(false);
  if (keys_.empty()) return false;
  take(keyboard);
  return true;
}

bool ReadAheadKeys::wait(Keyboard& keyboard) {
  while (keys_.empty()) {
    if (input_ended_ || host_ending_signal() != 0) return false;
    read_input(true);
  }
  take(keyboard);
  return true;
}

}  // namespace pc
