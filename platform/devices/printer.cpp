#include "platform/devices/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace pc {

uint8_t CapturePrinter::write(uint8_t byte) {
  bytes_.push_back(byte);
  return printer_status::READY;
}

HostPrinter::HostPrinter(Kind kind, std::string target) : kind_(kind), target_(std::move(target)) {}

HostPrinter::~HostPrinter() {
  if (fd_ >= 0) close(fd_);
  if (child_ > 0) {
    int status = 0;
    waitpid(child_, &status, 0);
  }
}

// The command runs under /bin/sh as the configuration gives it: the PC's owner chose it, as
// they would choose a printer port; nothing a program sends reaches its command line.
bool HostPrinter::open() {
  if (fd_ >= 0) return true;
  if (failed_) return false;
  if (kind_ == Kind::file) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  } else {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) == 0) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
      const char* argv[] = {"/bin/sh", "-c", target_.c_str(), nullptr};
      pid_t pid = -1;
      if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
        child_ = pid;
        fd_ = pipe_fds[1];
      } else {
        close(pipe_fds[1]);
      }
      close(pipe_fds[0]);
      posix_spawn_file_actions_destroy(&actions);
      signal(SIGPIPE, SIG_IGN);  // a command that ends early is a printer error, not our death
    }
  }
  failed_ = fd_ < 0;
  return !failed_;
}

uint8_t HostPrinter::write(uint8_t byte) {
  if (!open()) return status();
  ssize_t n;
  do n = ::write(fd_, &byte, 1);
  while (n < 0 && errno == EINTR);
  if (n != 1) {
    close(fd_);
    fd_ = -1;
    failed_ = true;
  }
  return status();
}

uint8_t HostPrinter::status() {
  return failed_ ? static_cast<uint8_t>(printer_status::IO_ERROR | printer_status::TIME_OUT) : printer_status::READY;
}

}  // namespace pc
