// zorab17 in a real window: Xvfb runs the display, xdotool types at the window, and the screen
// in Xvfb's frame buffer is compared pixel by pixel with the frame the adapter makes on the
// virtual PC after the same keys. Closing the window ends the program as the break key does.
#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/devices/video_adapter.h"
#include "platform/frontend/window_picture.h"
#include "platform/machine/virtual_pc.h"
#include "tests/support/temp_dir.h"
#include "zorab17.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(20);
constexpr int SCREEN_WIDTH = 1344, SCREEN_HEIGHT = 1037;  // the window's own size

// A child process, killed and reaped when it goes out of scope unless it was waited for.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, int stdout_fd = -1) {
    std::vector<std::string> env_strings(extra_env);
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env_strings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int signal) const { kill(pid_, signal); }
  // The exit status once it has ended within `patience`; none if it still runs.
  std::optional<int> wait_exit(std::chrono::milliseconds patience) {
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

int run_command(const std::vector<std::string>& argv, const std::string& display) {
  Process p(argv, {"DISPLAY=" + display});
  return p.started() ? p.wait_exit(std::chrono::seconds(10)).value_or(-1) : -1;
}

// Xvfb's screen as its frame-buffer file (XWD) holds it: 0x00RRGGBB, row by row.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::optional<Screenshot> read_screen(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return std::nullopt;
  auto be32 = [&](size_t field) {
    const size_t i = field * 4;
    return uint32_t{b[i]} << 24 | uint32_t{b[i + 1]} << 16 | uint32_t{b[i + 2]} << 8 | b[i + 3];
  };
  const uint32_t header = be32(0), bits_per_pixel = be32(11), bytes_per_line = be32(12), colours = be32(19);
  Screenshot s;
  s.width = static_cast<int>(be32(4));
  s.height = static_cast<int>(be32(5));
  const size_t data = header + colours * 12;
  if (bits_per_pixel != 32 || data + size_t{bytes_per_line} * s.height > b.size()) return std::nullopt;
  s.pixels.resize(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = &b[data + size_t{bytes_per_line} * y + 4 * x];
      s.pixels[static_cast<size_t>(y) * s.width + x] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  return s;
}

// The frame the adapter makes after the keys, on the virtual PC.
class FrameAfterKeys : public pc::KeySource {
 public:
  FrameAfterKeys(pc::Pc& pc, std::string keys) : pc_(pc), keys_(std::move(keys)) {}
  void poll(pc::Keyboard& keyboard) override {
    if (next_ < keys_.size()) {
      const char ch = keys_[next_++];
      keyboard.push({pc::scan_code_of(ch), static_cast<uint8_t>(ch)});
      return;
    }
    if (!taken_) pc_.video().make_frame(frame_);
    taken_ = true;
    keyboard.push(pc::BREAK_KEY);
  }
  bool wait(pc::Keyboard& keyboard) override {
    poll(keyboard);
    return true;
  }
  pc::Frame frame_;

 private:
  pc::Pc& pc_;
  std::string keys_;
  size_t next_ = 0;
  bool taken_ = false;
};

std::unique_ptr<pc::Frame> adapter_frame(const std::string& keys) {
  pc::VirtualPc vpc;
  FrameAfterKeys source(vpc.pc(), keys);
  vpc.run(
      [&](pc::Pc& pc, const pc::Arguments& args) {
        pc.keyboard().set_source(&source);
        return zorab17::run(pc, args);
      },
      {"ZORAB17"});
  return std::make_unique<pc::Frame>(source.frame_);
}

struct OnScreen {
  ::Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

std::optional<OnScreen> find_window(Display* display, ::Window under) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) && name) {
    const bool ours = std::strcmp(name, "Kestrelwick PC") == 0;
    XFree(name);
    if (ours) {
      // SDL may destroy the window it made first while the tree is walked: a request about a
      // window gone fails (see ignore_x_errors) and the walk goes on.
      XWindowAttributes a;
      if (XGetWindowAttributes(display, under, &a) == 0) return std::nullopt;
      OnScreen w{under, 0, 0, a.width, a.height};
      ::Window child;
      if (!XTranslateCoordinates(display, under, DefaultRootWindow(display), 0, 0, &w.x, &w.y, &child)) {
        return std::nullopt;
      }
      if (a.map_state == IsViewable) return w;
    }
  }
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  std::optional<OnScreen> found;
  if (XQueryTree(display, under, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = find_window(display, children[i]);
    if (children) XFree(children);
  }
  return found;
}

// Pixels of the window that differ from the adapter's frame, each frame pixel sampled at every
// window pixel of the block it covers, and the border at the face's corners. The cursor's cell
// blinks and is left out.
int differences(const Screenshot& shot, const OnScreen& w, const pc::Frame& frame) {
  const pc::CharacterGenerator& font = pc::VideoAdapter::character_generator();
  pc::WindowPicture picture;
  pc::draw_picture(frame, font, {.cursor_on = false, .blink_on = true}, picture);
  const pc::Placement place = pc::picture_place(w.width, w.height);
  const int cell_width = frame.text ? pc::Frame::WIDTH / frame.columns : 0;
  int different = 0;
  auto differs = [&](int x, int y, uint32_t expected) {
    x += w.x;
    y += w.y;
    return x >= shot.width || y >= shot.height || shot.at(x, y) != expected;
  };
  const uint32_t border = picture.at(0, 0);
  const pc::Rect& face = place.face;
  for (const auto& [x, y] : {std::pair{face.x, face.y}, std::pair{face.x + face.width - 1, face.y + face.height - 1}})
    different += differs(x, y, border);
  for (int fy = 0; fy < pc::Frame::HEIGHT; ++fy) {
    for (int fx = 0; fx < pc::Frame::WIDTH; ++fx) {
      if (frame.text && frame.cursor_visible && fy / 8 == frame.cursor.row && fx / cell_width == frame.cursor.col)
        continue;
      const uint32_t expected = picture.at(pc::WindowPicture::BORDER_X + fx, pc::WindowPicture::BORDER_Y + fy);
      for (int dy = 0; dy < place.down; ++dy)
        for (int dx = 0; dx < place.across; ++dx)
          different +=
              differs(place.pixels.x + fx * place.across + dx, place.pixels.y + fy * place.down + dy, expected);
    }
  }
  return different;
}

// Xlib's own handler ends the process at the first protocol error, leaving Xvfb and the program
// running and holding the test's output open. An error here is a window that went away between
// two requests, which the requests' results say.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0) {
      GTEST_SKIP() << "needs Debian's xvfb and xdotool";
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-fbdir",
                                           dir_.path().string(), "-screen", "0",
                                           std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24"},
                  std::vector<std::string>{}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_name_ = ":" + number;
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);
    XSetErrorHandler(ignore_x_errors);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  OnScreen wait_for_window() {
    const auto end = Clock::now() + PATIENCE;
    while (Clock::now() < end) {
      if (std::optional<OnScreen> w = find_window(display_, DefaultRootWindow(display_))) return *w;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no window";
    return {};
  }

  void type(const OnScreen& w, const std::string& keys) {
    // The pointer in the window gives it the keyboard (no window manager runs).
    run_command({"xdotool", "mousemove", std::to_string(w.x + 10), std::to_string(w.y + 10)}, display_name_);
    for (const char c : keys) {
      const std::string key = c == ' ' ? "space" : std::string(1, c);
      EXPECT_EQ(run_command({"xdotool", "key", "--delay", "30", key}, display_name_), 0);
    }
  }

  // Waits until the window shows the frame; returns the pixels that still differ.
  int wait_for_picture(const OnScreen& w, const pc::Frame& frame) {
    const auto end = Clock::now() + PATIENCE;
    int different = -1;
    while (Clock::now() < end) {
      if (const std::optional<Screenshot> shot = read_screen(dir_.file("Xvfb_screen0"))) {
        different = differences(*shot, w, frame);
        if (different == 0) return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return different;
  }

  test::TempDir dir_;
  std::optional<Process> xvfb_;
  std::string display_name_;
  Display* display_ = nullptr;
};

TEST_F(WindowTest, TheWindowShowsTheAdaptersFramesAndClosingItIsTheBreakKey) {
  Process program({KW_BIN_DIR "/zorab17"}, {"DISPLAY=" + display_name_, "KESTRELWICK_PC_FRONTEND=auto"});
  ASSERT_TRUE(program.started());
  const OnScreen w = wait_for_window();
  ASSERT_NE(w.id, 0u);
  EXPECT_EQ(w.width, SCREEN_WIDTH);
  EXPECT_EQ(w.height, SCREEN_HEIGHT);
  EXPECT_EQ(wait_for_picture(w, *adapter_frame("")), 0) << "title page";
  type(w, " 2");
  EXPECT_EQ(wait_for_picture(w, *adapter_frame(" 2")), 0) << "colour bars, 40 columns";
  type(w, "x7");
  EXPECT_EQ(wait_for_picture(w, *adapter_frame(" 2x7")), 0) << "grey bars, no colour burst";
  type(w, "x");
  EXPECT_EQ(wait_for_picture(w, *adapter_frame(" 2x7x")), 0) << "the menu, still without burst";

  // The window manager's close: WM_DELETE_WINDOW, to the window shown now (SDL may make its
  // window anew for the renderer it sets up, after the first one was already shown).
  const OnScreen shown = wait_for_window();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = shown.id;
  close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, shown.id, False, NoEventMask, &close);
  XFlush(display_);
  EXPECT_EQ(program.wait_exit(PATIENCE), 130) << "the break key's exit status";
}

// DISPLAY set where no X server answers (a login without X forwarding): SDL would go on to its
// offscreen driver, and the program would wait unseen for keys no one can type. It ends at once
// with the configuration's exit status instead.
TEST(WindowWithoutDisplay, ADisplayThatCannotBeReachedEndsTheProgram) {
  int number = 4000;
  while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
  Process program({KW_BIN_DIR "/zorab17"}, {"DISPLAY=:" + std::to_string(number), "WAYLAND_DISPLAY=",
                                            "XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER=", "KESTRELWICK_PC_FRONTEND=auto"});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.wait_exit(PATIENCE), 2);
}

// SIGTERM (a session's logout, a `kill`) ends the program in its window as a shell reports one
// ended by SIGTERM, not as the window's close button (the break key, 130).
TEST_F(WindowTest, SigtermEndsTheProgramWith143) {
  Process program({KW_BIN_DIR "/zorab17"}, {"DISPLAY=" + display_name_, "KESTRELWICK_PC_FRONTEND=auto"});
  ASSERT_TRUE(program.started());
  const OnScreen w = wait_for_window();
  ASSERT_NE(w.id, 0u);
  EXPECT_EQ(wait_for_picture(w, *adapter_frame("")), 0) << "title page";
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(PATIENCE), 128 + SIGTERM);
}

}  // namespace
