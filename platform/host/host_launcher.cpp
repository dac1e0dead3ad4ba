#include "platform/host/host_launcher.h"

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
#include <optional>
#include <vector>

#include "host_helpers/string_pointers.h"
#include "platform/dos/dos_memory.h"
#include "platform/host/child_context.h"
#include "platform/host/host_program_kind.h"
#include "platform/host/outside_program.h"
#include "platform/host_signals.h"
#include "platform/pc.h"

extern char** environ;

namespace pc {

namespace {

constexpr int FRAME_MS = 1000 / 30;

bool regular_file(int directory_fd, const char* name) {
  struct stat st {};
  return fstatat(directory_fd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool starts_with(const char* text, const std::string& prefix) {
  return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// The process's environment without any child context inherited from a parent PC.
std::vector<std::string> environment_without_child_context() {
  const std::string prefix = std::string(CHILD_CONTEXT_VARIABLE) + "=";
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!starts_with(*e, prefix)) env.emplace_back(*e);
  }
  return env;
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

int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

// Waits for a suite program. Meanwhile its output lands in the shared video memory, which only
// the parent shows, so the screen is shown at frame rate until the child has ended. A signal
// that asks the PC to end (host_signals.h) ends the child first.
int wait_showing_screen(Pc& pc, pid_t pid) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd ready[2] = {{pidfd, POLLIN, 0}, {host_ending_fd(), POLLIN, 0}};
    bool ending = false;
    for (;;) {
      const int n = poll(ready, ending ? 1 : 2, FRAME_MS);
      if (!ending && (ready[1].revents & POLLIN)) {
        kill(pid, SIGTERM);
        ending = true;
      }
      if ((n > 0 && (ready[0].revents & POLLIN)) || (n < 0 && errno != EINTR)) break;
      if (n == 0) pc.present(true);
    }
    close(pidfd);
  }
  return wait_status(pid);
}

LaunchResult result_of(int status) {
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

LaunchResult launch_suite_program(Pc& pc, const std::string& program, const Arguments& args,
                                  const ProgramImage& image) {
  ChildContext child;
  child.memory_fd = pc.memory().fd();
  child.ems_fd = pc.ems() ? pc.ems()->fd() : -1;
  child.extended_fd = pc.extended_memory().fd();
  child.clock_offset_us = pc.clock().offset_us();
  child.parent_psp = pc.psp_segment();
  child.image = image;
  std::vector<std::string> argv_strings(args.begin(), args.end());
  std::vector<std::string> env_strings = environment_without_child_context();
  env_strings.push_back(std::string(CHILD_CONTEXT_VARIABLE) + "=" + child_context_text(child));
  std::vector<char*> argv = host::string_pointers(argv_strings);
  std::vector<char*> envp = host::string_pointers(env_strings);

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

  const int status = wait_showing_screen(pc, pid);
  // The child may have written the board's page registers; the frame shows what they say now.
  if (pc.ems()) pc.ems()->refresh_frame();
  return result_of(status);
}

// The host directory where an outside program runs: DOS's current directory of the current
// drive, as a DOS program finds its files there. None (the PC's own working directory) when the
// current drive is no host directory.
std::optional<std::string> outside_working_directory(Pc& pc) {
  const uint8_t drive = pc.dos().current_drive;
  DriveFileSystem* fs = pc.drive(drive);
  return fs ? fs->host_path(pc.dos().current_directory[drive]) : std::nullopt;
}

// An outside program knows nothing of the PC: it gets the host's environment, the words of its
// command tail as arguments, and a terminal of the PC's own whose screen is the PC's.
LaunchResult launch_outside_program(Pc& pc, const std::string& program, const Arguments& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin() + (args.empty() ? 0 : 1), args.end());
  const OutsideRun run =
      run_outside_program(pc, argv, environment_without_child_context(), outside_working_directory(pc));
  if (run.error != 0) return {spawn_error(run.error), 0, 0};
  return result_of(run.status);
}

}  // namespace

HostProgramLauncher::HostProgramLauncher(std::string suite_directory) : suite_directory_(std::move(suite_directory)) {}

FoundProgram HostProgramLauncher::find(Pc&, const ResolvedPath& path) {
  const DosPathParts directory_parts(path.parts.begin(), path.parts.end() - 1);
  const std::optional<std::string> directory = path.file_system->host_path(directory_parts);
  if (!directory) {
    return {path.file_system->is_directory(directory_parts) ? dos_error::FILE_NOT_FOUND : dos_error::PATH_NOT_FOUND,
            {}};
  }
  DIR* dir = opendir(directory->c_str());
  if (dir == nullptr) return {dos_error::PATH_NOT_FOUND, {}};
  std::string best;
  int best_match = 0;
  while (const dirent* entry = readdir(dir)) {
    const int match = dos_name_match(path.parts.back().text, entry->d_name);
    if (match == 0 || match < best_match || (match == best_match && best <= entry->d_name)) continue;
    if (!regular_file(dirfd(dir), entry->d_name)) continue;
    best = entry->d_name;
    best_match = match;
  }
  closedir(dir);
  if (best_match == 0) return {dos_error::FILE_NOT_FOUND, {}};
  const std::string file = (*directory == "/" ? "" : *directory) + "/" + best;
  if (host_program_kind(file, suite_directory_) == HostProgramKind::bad_format) return {dos_error::BAD_FORMAT, {}};
  return {0, file};
}

LaunchResult HostProgramLauncher::launch(Pc& pc, const std::string& program, const Arguments& args,
                                         const ProgramImage& image) {
  switch (host_program_kind(program, suite_directory_)) {
    case HostProgramKind::suite: return launch_suite_program(pc, program, args, image);
    case HostProgramKind::outside: return launch_outside_program(pc, program, args);
    case HostProgramKind::bad_format: break;
  }
  return {dos_error::BAD_FORMAT, 0, 0};
}

std::unique_ptr<ProgramLauncher> host_program_launcher(const std::string& suite_directory) {
  return std::make_unique<HostProgramLauncher>(suite_directory);
}

std::vector<std::string> dos_environment_of_host(char** host_environment, const std::string& dos_path) {
  std::vector<std::string> entries;
  for (char** e = host_environment; *e != nullptr; ++e) {
    if (!starts_with(*e, "PATH=")) entries.emplace_back(*e);
  }
  if (!dos_path.empty()) entries.push_back("PATH=" + dos_path);
  return entries;
}

}  // namespace pc
