#include "platform/frontend/keys/ending_signal_keys.h"

#include "platform/host_signals.h"

namespace pc {

// Types the break key the first time it is asked after an ending signal.
bool EndingSignalKeys::break_typed(Keyboard& keyboard) {
  if (break_given_ || host_ending_signal() == 0) return false;
  break_given_ = true;
  keyboard.push(BREAK_KEY);
  return true;
}

void EndingSignalKeys::poll(Keyboard& keyboard) {
  if (break_typed(keyboard)) return;
  if (keys_) keys_->poll(keyboard);
}

// The inner source's wait gives up when the ending signal comes (its ending fd wakes it).
bool EndingSignalKeys::wait(Keyboard& keyboard) {
  if (break_typed(keyboard)) return true;
  if (break_given_) return false;
  if (keys_ && keys_->wait(keyboard)) return true;
  return break_typed(keyboard);
}

}  // namespace pc
