#include "platform/devices/frame_pixels.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

bool all_zero(const uint8_t* bytes) {
  return std::all_of(bytes, bytes + FramePixels::COUNT, [](uint8_t b) { return b == 0; });
}

}  // namespace

FramePixels& FramePixels::operator=(const FramePixels& other) {
  if (this == &other) return *this;
  if (!other.bytes_) {
    bytes_.reset();
  } else {
    std::memcpy(data(), other.bytes_.get(), COUNT);
  }
  return *this;
}

uint8_t* FramePixels::data() {
  if (!bytes_) bytes_ = std::make_unique<uint8_t[]>(COUNT);
  return bytes_.get();
}

bool operator==(const FramePixels& a, const FramePixels& b) {
  if (a.bytes_ && b.bytes_) return std::memcmp(a.bytes_.get(), b.bytes_.get(), FramePixels::COUNT) == 0;
  if (a.bytes_) return all_zero(a.bytes_.get());
  if (b.bytes_) return all_zero(b.bytes_.get());
  return true;
}

}  // namespace pc
