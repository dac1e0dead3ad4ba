#include "platform/frontend/display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;

bool wants_thread(const Frontend& frontend) { return frontend.frames_per_second() > 0 || frontend.event_fd() >= 0; }

int ms_until(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Display::Display(const VideoAdapter& adapter, Frontend& frontend) : adapter_(adapter), frontend_(frontend) {
  if (wants_thread(frontend_)) start();
}

Display::~Display() {
  stop();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void Display::present_now() {
  if (!running() && wants_thread(frontend_)) start();
  std::lock_guard lock(frame_mutex_);
  adapter_.make_frame(*frame_);
  frontend_.present(*frame_);
}

void Display::present_soon() {
  // One wake-up until the frame asked for is made: asking again meanwhile costs nothing.
  if (!running() || frame_asked_.exchange(true)) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
}

void Display::finish() {
  stop();
  std::lock_guard lock(frame_mutex_);
  adapter_.make_frame(*frame_);
  frontend_.finish(*frame_);
}

// The thread starts with every signal blocked (it inherits the mask in force while it is made),
// so the handlers always run in the program's threads and never inside a frame being drawn.
// Its maker waits until it runs: a new thread waits for a processor while the one that made it
// keeps its own busy (the program starts its work at once), for milliseconds, until the
// scheduler next balances its processors; once it has run and sleeps, each wake-up finds an idle
// processor at once.
void Display::start() {
  if (wake_fd_ < 0) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  stopping_ = false;
  thread_started_ = false;
  frame_asked_ = false;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  thread_ = std::thread([this] {
    thread_started_ = true;
    thread_started_.notify_one();
    run();
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  thread_started_.wait(false);
}

void Display::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  thread_.join();
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t drained = read(wake_fd_, &count, sizeof count);
}

void Display::run() {
  const int rate = frontend_.frames_per_second();
  const auto period =
      rate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate : Clock::duration::max();
  const int events = frontend_.event_fd();
  // The first refresh comes a period after the start, when the program has drawn its screen,
  // unless a frame is asked for before. A frame asked for comes at once, or with the next
  // refresh when the last frame is less than a period old: at most `rate` frames a second
  // however often the program asks.
  auto next_frame = rate > 0 ? Clock::now() + period : Clock::time_point::max();
  auto last_frame = Clock::time_point::min();
  while (!stopping_) {
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {events, POLLIN, 0}};
    const int timeout_ms = rate > 0 ? ms_until(next_frame) : -1;
    const int ready = ::poll(fds, events >= 0 ? 2 : 1, timeout_ms);
    if (stopping_) break;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t drained = read(wake_fd_, &count, sizeof count);
      const auto now = Clock::now();
      if (rate > 0) next_frame = std::min(next_frame, last_frame < now - period ? now : last_frame + period);
    }
    if (ready > 0 && events >= 0 && (fds[1].revents & POLLIN)) {
      std::lock_guard lock(frame_mutex_);
      adapter_.make_frame(*frame_);
      frontend_.handle_events(*frame_);
    }
    if (rate > 0 && Clock::now() >= next_frame) {
      {
        std::lock_guard lock(frame_mutex_);
        frame_asked_ = false;  // before the frame is made: a later ask gets one of its own
        adapter_.make_frame(*frame_);
        frontend_.present(*frame_);
      }
      last_frame = Clock::now();
      next_frame += period;
      if (next_frame < last_frame) next_frame = last_frame + period;
    }
  }
}

}  // namespace pc
