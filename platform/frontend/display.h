// The display: frames of the adapter presented to a frontend at the display's rate.
//
// A frontend that asks for it gets a thread of its own, with every signal blocked, that makes a
// frame from the video memory each refresh and presents it, whether or not the program calls
// the PC; 16-bit code that writes the video memory directly is seen as on a monitor, and the
// frames are drawn on another processor, outside the program's timed work. The thread also
// handles the frontend's own events. `present_now` shows the exact frame from the program's
// thread (before a key wait, when a child program starts), `present_soon` has the thread show
// one at once; one frame at a time reaches the frontend, whichever thread makes it.
//
// With a frontend that wants neither frames nor events (NoFrontend, the virtual PC) no thread is
// started and everything happens in the caller's thread, in order.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/devices/video_adapter.h"
#include "platform/frontend/frontend.h"

namespace pc {

class Display {
 public:
  Display(const VideoAdapter& adapter, Frontend& frontend);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Presents the frame of this moment, and (again, after `finish`) runs the display thread.
  void present_now();
  // Wakes the display thread to present a frame at once, rather than at its next refresh, and
  // returns without waiting for it; its refreshes go on from that frame. A frame asked for within
  // a period of the thread's last one comes with the next refresh, so the frames keep to the
  // frontend's rate however often a program asks. Without a thread, nothing.
  void present_soon();
  // Stops the display thread and shows the final frame.
  void finish();
  bool running() const { return thread_.joinable(); }

 private:
  void start();
  void stop();
  void run();

  const VideoAdapter& adapter_;
  Frontend& frontend_;
  std::mutex frame_mutex_;  // held while a frame is made and presented, or events handled
  std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
  std::thread thread_;
  int wake_fd_ = -1;  // eventfd: wakes the thread to stop (with stopping_ set) or for a frame at once
  std::atomic<bool> stopping_{false};
  std::atomic<bool> thread_started_{false};
  std::atomic<bool> frame_asked_{false};  // present_soon woke the thread, and no frame was made since
};

}  // namespace pc
