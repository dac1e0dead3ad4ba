// The display: who presents frames, when, and that one frame at a time reaches the frontend.
#include "platform/frontend/display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/memory.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

// Counts the frames it is handed and notes whether two calls ever overlapped.
class RecordingFrontend : public Frontend {
 public:
  explicit RecordingFrontend(int frames_per_second) : frames_per_second_(frames_per_second) {}
  void present(const Frame& frame) override {
    enter();
    last_char = frame.at(0, 0).ch;
    ++presented;
    leave();
  }
  void finish(const Frame& frame) override {
    enter();
    last_char = frame.at(0, 0).ch;
    ++finished;
    leave();
  }
  int frames_per_second() const override { return frames_per_second_; }

  std::atomic<int> presented{0};
  std::atomic<int> finished{0};
  std::atomic<uint8_t> last_char{0};
  std::atomic<bool> overlapped{false};

 private:
  void enter() {
    if (inside_.fetch_add(1) != 0) overlapped = true;
    std::this_thread::sleep_for(100us);  // long enough for an overlapping call to show
  }
  void leave() { --inside_; }

  int frames_per_second_;
  std::atomic<int> inside_{0};
};

long threads_of_this_process() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
}

class DisplayTest : public ::testing::Test {
 protected:
  void write_corner(char ch) { adapter_.put_cell(0, 0, 0, Cell{static_cast<uint8_t>(ch), 7}); }

  Memory memory_;
  VideoAdapter adapter_{memory_, AdapterType::colour};
};

// The virtual PC's case: deterministic, in the caller's thread, exactly when asked.
TEST_F(DisplayTest, AFrontendWithoutFramesGetsOnlyTheCallersAndNoThreadRuns) {
  RecordingFrontend frontend(0);
  const long threads = threads_of_this_process();
  Display display(adapter_, frontend);
  EXPECT_FALSE(display.running());
  write_corner('P');
  display.present_now();
  display.present_soon();  // no thread to ask
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(frontend.presented, 1);
  EXPECT_EQ(frontend.last_char, 'P');
  write_corner('F');
  display.finish();
  EXPECT_EQ(frontend.finished, 1);
  EXPECT_EQ(frontend.last_char, 'F');
  EXPECT_EQ(threads_of_this_process(), threads);
}

// Memory written without a call is presented, at most 60 frames a second, never two at once
// however often the program's thread presents too; after the end nothing more.
TEST_F(DisplayTest, AFrontendWithFramesGetsThemWithoutCallsOneAtATime) {
  RecordingFrontend frontend(60);
  Display display(adapter_, frontend);
  EXPECT_TRUE(display.running());
  write_corner('S');
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (frontend.last_char != 'S' && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(frontend.last_char, 'S') << "shown without a call";

  const int before = frontend.presented;
  const auto start = std::chrono::steady_clock::now();
  int calls = 0;
  for (; std::chrono::steady_clock::now() - start < 500ms; ++calls) display.present_now();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(frontend.presented - before - calls, static_cast<int>(seconds * 60) + 2) << "the display's own frames";
  EXPECT_FALSE(frontend.overlapped);

  display.finish();
  EXPECT_FALSE(display.running());
  const int after_finish = frontend.presented;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(frontend.presented, after_finish);
  EXPECT_EQ(frontend.finished, 1);
}

// Asked for a frame, the thread shows the screen at once, long before its first refresh is due;
// asked again within a period of that frame, it keeps to its rate and shows it at the refresh.
TEST_F(DisplayTest, AFrameAskedForComesAtOnceButNeverFasterThanTheRate) {
  RecordingFrontend frontend(1);
  Display display(adapter_, frontend);
  const auto wait_for = [&](char ch) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (frontend.last_char != ch && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  };
  write_corner('Q');
  const auto asked = std::chrono::steady_clock::now();
  display.present_soon();
  wait_for('Q');
  EXPECT_EQ(frontend.last_char, 'Q');
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "the first refresh was due a second after the start";
  EXPECT_EQ(frontend.presented, 1);

  write_corner('R');
  display.present_soon();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(frontend.presented, 1) << "a second frame within the period";
  wait_for('R');
  EXPECT_EQ(frontend.last_char, 'R') << "shown at the next refresh";
  display.finish();
}

}  // namespace
}  // namespace pc
