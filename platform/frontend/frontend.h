// How the PC's screen reaches a person. The adapter owns the video memory; a frontend is only
// told to show what the adapter holds now, and when the program has ended.
#pragma once

namespace pc {

class VideoAdapter;

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Shows the adapter's current screen. Called at most at frame rate while the program runs,
  // always before the program waits for a key.
  virtual void present(const VideoAdapter& adapter) = 0;
  // The program has ended: show the final screen and hand the display back (the terminal's
  // colours reset, its cursor below the last row).
  virtual void finish(const VideoAdapter& adapter) = 0;
};

// Shows nothing: tests and batch runs.
class NoFrontend : public Frontend {
 public:
  void present(const VideoAdapter&) override {}
  void finish(const VideoAdapter&) override {}
};

}  // namespace pc
