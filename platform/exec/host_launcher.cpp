#include "platform/exec/host_launcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/dos/dos_memory.h"
#include "platform/exec/child_context.h"
#include "platform/pc.h"

extern char** environ;

namespace pc {

namespace {

constexpr int FRAME_MS = 1000 / 30;

bool executable_file(int directory_fd, const char* name) {
  struct stat st {};
  return fstatat(directory_fd, name, &st, 0) == 0 && S_ISREG(st.st_mode) && faccessat(directory_fd, name, X_OK, 0) == 0;
}

// The process's environment with this child's context in place of any inherited one.
std::vector<std::string> child_environment(const ChildContext& child) {
  const std::string prefix = std::string(CHILD_CONTEXT_VARIABLE) + "=";
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
  }
  env.push_back(prefix + child_context_text(child));
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

uint16_t spawn_error(int error) {
  switch (error) {
    case ENOENT: return dos_error::FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return dos_error::ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN: return dos_error::INSUFFICIENT_MEMORY;
    default: return dos_error::BAD_FORMAT;  // ENOEXEC and whatever else keeps the file from running
  }
}

// Waits for the child. Meanwhile its output lands in the shared video memory, which only the
// parent shows, so the screen is shown at frame rate until the child has ended.
int wait_for(Pc& pc, pid_t pid) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd ready{pidfd, POLLIN, 0};
    for (;;) {
      const int n = poll(&ready, 1, FRAME_MS);
      if (n > 0 || (n < 0 && errno != EINTR)) break;
      if (n == 0) pc.present(true);
    }
    close(pidfd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

}  // namespace

std::string host_directory_of_dos_current_directory(Pc&) {
  std::vector<char> path(4096);
  if (getcwd(path.data(), path.size()) == nullptr) return ".";
  return path.data();
}

std::optional<std::string> HostProgramLauncher::find(Pc& pc, std::string_view dos_name) {
  const std::string directory = host_directory_of_dos_current_directory(pc);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::string best;
  int best_match = 0;
  while (const dirent* entry = readdir(dir)) {
    const int match = dos_name_match(dos_name, entry->d_name);
    if (match == 0 || match < best_match || (match == best_match && best <= entry->d_name)) continue;
    if (!executable_file(dirfd(dir), entry->d_name)) continue;
    best = entry->d_name;
    best_match = match;
  }
  closedir(dir);
  if (best_match == 0) return std::nullopt;
  return directory + "/" + best;
}

LaunchResult HostProgramLauncher::launch(Pc& pc, const std::string& program, const Arguments& args,
                                         const ProgramImage& image) {
  ChildContext child;
  child.memory_fd = pc.memory().fd();
  child.ems_fd = pc.ems() ? pc.ems()->fd() : -1;
  child.extended_fd = pc.extended_memory().fd();
  child.clock_offset_us = pc.clock().offset_us();
  child.parent_psp = pc.psp_segment();
  child.image = image;
  std::vector<std::string> argv_strings(args.begin(), args.end());
  std::vector<std::string> env_strings = child_environment(child);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  // Duplicating each of the PC's files onto itself clears its close-on-exec flag in the child only.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {child.memory_fd, child.ems_fd, child.extended_fd}) {
    if (fd >= 0) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  }
  pc.present(true);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {spawn_error(error), 0, 0};

  const int status = wait_for(pc, pid);
  // The child may have written the board's page registers; the frame shows what they say now.
  if (pc.ems()) pc.ems()->refresh_frame();
  LaunchResult result;
  if (WIFEXITED(status)) {
    result.exit_code = static_cast<uint8_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    // As a shell reports it; an interrupted child ended by the break key.
    result.exit_code = static_cast<uint8_t>(128 + WTERMSIG(status));
    result.exit_type = WTERMSIG(status) == SIGINT ? 1 : 0;
  }
  return result;
}

std::unique_ptr<ProgramLauncher> host_program_launcher() { return std::make_unique<HostProgramLauncher>(); }

}  // namespace pc
