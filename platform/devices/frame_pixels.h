// The pixels of a frame in the graphics modes: 640 x 200 colour numbers, all 0 until one is
// written. The buffer (128K) is made by the first write, so that a frame of a text mode, which
// every display, renderer and frontend keeps one of or more and copies at each refresh, costs
// neither the clearing of its pages as a program starts nor their copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc {

class FramePixels {
 public:
  static constexpr size_t COUNT = 640 * 200;

  FramePixels() = default;
  FramePixels(const FramePixels& other) { *this = other; }
  FramePixels& operator=(const FramePixels& other);
  FramePixels(FramePixels&&) noexcept = default;
  FramePixels& operator=(FramePixels&&) noexcept = default;

  uint8_t operator[](size_t i) const { return bytes_ ? bytes_[i] : 0; }
  uint8_t& operator[](size_t i) { return data()[i]; }
  // All COUNT of them, writable (made, all 0, when none was written yet).
  uint8_t* data();
  friend bool operator==(const FramePixels& a, const FramePixels& b);

 private:
  std::unique_ptr<uint8_t[]> bytes_;  // none: every pixel 0
};

}  // namespace pc
