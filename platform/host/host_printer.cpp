#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_signals.h"
#include "platform/printable_text.h"

extern char** environ;

namespace pc {

namespace {

constexpr const char* KIND_NAMES[] = {"file", "device", "command"};  // by HostPrinter::Kind, as messages name them
// A printer that is off-line: not selected, and the port's error line is active with it.
constexpr uint8_t NOT_SELECTED = printer_status::NOT_BUSY | printer_status::IO_ERROR;
// A file that takes no more: the printer is there, but the byte did not reach the paper.
constexpr uint8_t FILE_ERROR = printer_status::SELECTED | printer_status::NOT_BUSY | printer_status::IO_ERROR;
// A port's status lines read active-low on acknowledge and error; the BIOS turns both round.
constexpr uint8_t PORT_INVERTED_LINES = printer_status::ACKNOWLEDGE | printer_status::IO_ERROR;
constexpr uint8_t PORT_LINES = 0xF8;
// Enough of a failing command's words to say what went wrong.
constexpr size_t COMMAND_OUTPUT_SHOWN = 300;

// Opened without blocking, so that a FIFO with no reader fails at once (ENXIO) instead of
// hanging the PC; writes block again afterwards, as a busy printer holds up its sender.
int open_for_writing(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string open_error(int error) {
  return error == ENXIO ? "no program reads the FIFO" : std::string("cannot open it: ") + std::strerror(error);
}

}  // namespace

HostPrinter::HostPrinter(Kind kind, std::string target) : kind_(kind), target_(std::move(target)) {}

HostPrinter::~HostPrinter() { finish(); }

void HostPrinter::fail(std::string reason) {
  if (!failed_) {
    reason_ = std::move(reason);
    failed_status_ = kind_ == Kind::file ? FILE_ERROR : NOT_SELECTED;
  }
  failed_ = true;
}

bool HostPrinter::open() {
  if (fd_ >= 0) return true;
  if (failed_) return false;
  switch (kind_) {
    case Kind::file: return open_file();
    case Kind::device: return open_device();
    case Kind::command: return open_command();
  }
  return false;
}

bool HostPrinter::open_file() {
  fd_ = open_for_writing(target_, O_CREAT | O_APPEND);
  if (fd_ < 0) fail(open_error(errno));
  return fd_ >= 0;
}

// A device is never created: a missing one is an error, not a new file of that name.
bool HostPrinter::open_device() {
  const int fd = open_for_writing(target_, 0);
  if (fd < 0) {
    fail(open_error(errno));
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    ::close(fd);
    fail(std::string(S_ISREG(st.st_mode) ? "a regular file" : "not a device") + ", not a character device or a FIFO");
    return false;
  }
  fd_ = fd;
  return true;
}

// The command runs under /bin/sh as the configuration gives it: the PC's owner chose it, as they
// would choose a printer port; nothing a program sends reaches its command line. What it writes
// (a shell's "not found", a spooler's request number) goes to a memory file, not the terminal.
bool HostPrinter::open_command() {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    fail(std::string("cannot make a pipe to the command: ") + std::strerror(errno));
    return false;
  }
  command_output_fd_ = memfd_create("pc-printer-command-output", MFD_CLOEXEC);
  if (command_output_fd_ < 0) {
    fail(std::string("cannot make a file for the command's output: ") + std::strerror(errno));
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, command_output_fd_, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, command_output_fd_, STDERR_FILENO);
  // Nothing of the PC's but these three: not its memory, not its drives' files.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // A process group of its own, which the PC ends with itself (host_signals.h); and SIGPIPE as
  // a command expects it, whatever the PC set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"/bin/sh", "-c", target_.c_str(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) add_child_group(pid);
  ::close(pipe_fds[0]);
  if (error != 0) {
    ::close(pipe_fds[1]);
    fail(std::string("cannot start /bin/sh: ") + std::strerror(error));
    return false;
  }
  child_ = pid;
  fd_ = pipe_fds[1];
  signal(SIGPIPE, SIG_IGN);  // a command that ends early is a printer error, not our death
  return true;
}

// What the command said, its lines joined on one line and shortened.
std::string HostPrinter::command_output() const {
  char buffer[COMMAND_OUTPUT_SHOWN + 1];
  const ssize_t n = command_output_fd_ < 0 ? 0 : pread(command_output_fd_, buffer, sizeof buffer, 0);
  std::string said;
  std::string_view rest(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!said.empty()) said += "; ";
    said += line;
  }
  if (said.size() > COMMAND_OUTPUT_SHOWN) said = said.substr(0, COMMAND_OUTPUT_SHOWN) + "...";
  return printable_text(said);
}

// Collects the command's exit once it has ended (`wait`: waits for it). A command that fails
// is the printer's error in its own words, before any other reason.
void HostPrinter::reap_command(bool wait) {
  if (child_ <= 0) return;
  int status = 0;
  pid_t done;
  do done = waitpid(child_, &status, wait ? 0 : WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == 0) return;
  remove_child_group(child_);
  child_ = -1;
  command_ended_ = true;
  if (done < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return;
  std::string said = command_output();
  if (said.empty()) {
    said = WIFEXITED(status) ? "the command ended with status " + std::to_string(WEXITSTATUS(status))
                             : "the command was ended by signal " + std::to_string(WTERMSIG(status));
  }
  failed_ = true;
  failed_status_ = NOT_SELECTED;
  reason_ = said;
}

uint8_t status_of_port_lines(int lines) { return static_cast<uint8_t>((lines & PORT_LINES) ^ PORT_INVERTED_LINES); }

bool port_takes_bytes(uint8_t status) {
  return (status & printer_status::SELECTED) != 0 &&
         (status & (printer_status::OUT_OF_PAPER | printer_status::IO_ERROR)) == 0;
}

uint8_t HostPrinter::write(uint8_t byte) {
  if (!open()) return status() | printer_status::TIME_OUT;
  const uint8_t before = port_status();
  if (!port_takes_bytes(before)) return before | printer_status::TIME_OUT;
  ssize_t n;
  do n = ::write(fd_, &byte, 1);
  while (n < 0 && errno == EINTR);
  if (n != 1) {
    const int error = n < 0 ? errno : EIO;
    ::close(fd_);
    fd_ = -1;
    if (kind_ == Kind::command) {
      fail("the command stopped reading before the end");
      reap_command(false);
    } else {
      fail(std::string("cannot write to it: ") + std::strerror(error));
    }
    return status() | printer_status::TIME_OUT;
  }
  return printer_status::READY;
}

// The lines of a parallel or USB printer port; a FIFO or another device has none and is ready.
uint8_t HostPrinter::port_status() const {
  int lines = 0;
  if (kind_ != Kind::device || fd_ < 0 || ioctl(fd_, LPGETSTATUS, &lines) != 0) return printer_status::READY;
  return status_of_port_lines(lines);
}

uint8_t HostPrinter::status() {
  if (kind_ == Kind::device) open();  // a device is there or not: opening it creates nothing
  if (kind_ == Kind::command && child_ > 0) reap_command(false);
  if (kind_ == Kind::command && command_ended_ && !failed_) return NOT_SELECTED;  // it reads no more
  return failed_ ? failed_status_ : port_status();
}

std::string HostPrinter::finish() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  reap_command(true);
  if (command_output_fd_ >= 0) {
    ::close(command_output_fd_);
    command_output_fd_ = -1;
  }
  if (!failed_) return {};
  return printer_error(std::string(KIND_NAMES[static_cast<int>(kind_)]) + ":" + target_, reason_);
}

}  // namespace pc
