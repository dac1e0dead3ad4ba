#include "platform/host/outside_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "host_helpers/pseudo_terminal.h"
#include "host_helpers/string_pointers.h"
#include "platform/host/outside_keys.h"
#include "platform/host/outside_screen.h"
#include "platform/host_signals.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr int FRAME_MS = 1000 / 30;
constexpr size_t READ_CHUNK_BYTES = 4096;
// A program that writes without pause still lets the keys and the screen through between reads.
constexpr int READS_A_FRAME = 64;
constexpr const char* TERMINAL_TYPE = "TERM=xterm";
constexpr char END_OF_FILE = 0x04;  // Ctrl-D, the terminal's VEOF

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a program that reads no more loses what is typed
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The output as plain text for a redirected standard output: control sequences left out (a CSI
// up to its final byte, an OSC or other string up to BEL or ST, any other escape with the byte
// after it), each CR LF a single LF (the terminal's CR CR LF for a program's CR LF too).
class PlainText {
 public:
  std::string of(std::span<const char> bytes) {
    std::string text;
    for (const char c : bytes) {
      switch (state_) {
        case State::text: add(c, text); break;
        case State::escape:
          state_ = c == '[' ? State::csi : (c == ']' || c == 'P' || c == '_' || c == '^') ? State::string : State::text;
          break;
        case State::csi:
          if (c >= 0x40 && c <= 0x7E) state_ = State::text;
          break;
        case State::string:
          if (c == BEL) state_ = State::text;
          if (c == ESC) state_ = State::string_escape;
          break;
        case State::string_escape: state_ = c == '\\' ? State::text : State::string; break;
      }
    }
    return text;
  }

 private:
  static constexpr char ESC = 0x1B;
  static constexpr char BEL = 0x07;
  enum class State { text, escape, csi, string, string_escape };

  void add(char c, std::string& text) {
    if (c == ESC) {
      state_ = State::escape;
      return;
    }
    if (after_cr_ && c != '\n' && c != '\r') text += '\r';
    after_cr_ = c == '\r';
    if (!after_cr_) text += c;
  }

  State state_ = State::text;
  bool after_cr_ = false;  // a CR held back: dropped before an LF
};

// Runs the program's session until it ends, or until a signal asks the PC to end (then the
// program's group is ended first).
class Session {
 public:
  Session(Pc& pc, int master, pid_t pid) : pc_(pc), master_(master), pid_(pid), screen_(pc.video()) {}

  int run() {
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {host_ending_fd(), POLLIN, 0}};
      ::poll(fds, 2, FRAME_MS);
      read_output();
      if (host_ending_signal() != 0) {
        end_child_group(pid_);
        status_ = W_EXITCODE(0, SIGTERM);
        break;
      }
      if (waitpid(pid_, &status_, WNOHANG) == pid_) break;
      type_keys();
      show();
    }
    read_output();  // what it wrote just before it ended
    show();
    return status_;
  }

 private:
  void read_output() {
    char bytes[READ_CHUNK_BYTES];
    for (int reads = 0; reads < READS_A_FRAME; ++reads) {
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nothing more now (EAGAIN), or every writer gone (EIO)
      const std::span<const char> output(bytes, static_cast<size_t>(n));
      screen_.write(output);
      if (pc_.redirected_stdout_fd() >= 0) write_all(pc_.redirected_stdout_fd(), plain_text_.of(output));
      write_all(master_, screen_.take_replies());
      changed_ = true;
    }
  }

  // The PC's keys, and once its input has ended (a redirected input read to its end) the
  // terminal's end of file, so that a program reading its input ends as it would on the pipe.
  void type_keys() {
    while (const std::optional<Key> key = pc_.keyboard().pop()) write_all(master_, terminal_bytes_of(*key));
    if (!end_of_file_typed_ && pc_.keyboard().input_ended()) {
      write_all(master_, std::string(1, END_OF_FILE));
      end_of_file_typed_ = true;
    }
  }

  void show() {
    if (!changed_) return;
    changed_ = false;
    screen_.show();
    pc_.dos().console_column = pc_.video().cursor(pc_.video().active_page()).col;
    pc_.present(true);
  }

  Pc& pc_;
  int master_;
  pid_t pid_;
  OutsideScreen screen_;
  int status_ = 0;
  bool changed_ = false;
  PlainText plain_text_;
  bool end_of_file_typed_ = false;
};

}  // namespace

OutsideRun run_outside_program(Pc& pc, const std::vector<std::string>& argv, std::vector<std::string> environment,
                               const std::optional<std::string>& directory) {
  // Both sides closed on exec; the master not blocking, so that a read takes what is there.
  host::PseudoTerminal pty;
  const host::PseudoTerminalOptions options{pc.video().rows(), pc.video().columns(), true};
  if (const int error = host::open_pseudo_terminal(pty, options); error != 0) return {error, 0};
  std::erase_if(environment, [](const std::string& e) { return e.rfind("TERM=", 0) == 0; });
  environment.emplace_back(TERMINAL_TYPE);
  std::vector<std::string> argv_strings = argv;
  std::vector<char*> argv_pointers = host::string_pointers(argv_strings);
  std::vector<char*> envp = host::string_pointers(environment);

  // The child: a session of its own whose controlling terminal is the pseudo-terminal (opened
  // there again, after setsid, as its standard input), that terminal as its three standard
  // streams and nothing else, every signal at its default and none blocked, in `directory`.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, pty.slave_name.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv_pointers[0], &actions, &attributes, argv_pointers.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {error, 0};
  pty.slave.reset();
  add_child_group(pid);
  Session session(pc, pty.master.get(), pid);
  const int status = session.run();
  remove_child_group(pid);
  return {0, status};
}

}  // namespace pc
