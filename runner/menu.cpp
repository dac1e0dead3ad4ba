#include "runner/menu.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "runner/settings.h"
#include "runner/timed_tests.h"

namespace runner {

namespace {

// The suite's programs in this build: every zorabNN beside the runner (a companion, zorabNNa,
// is started by its parent, never from the menu).
std::vector<std::string> suite_programs(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 7 && name.rfind("zorab", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[5])) &&
        std::isdigit(static_cast<unsigned char>(name[6])) && access(entry.path().c_str(), X_OK) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int run_program(const std::string& directory, const std::string& name) {
  const std::string path = directory + "/" + name;
  const std::string text_attr = setting("text_attr", "7");
  const std::string banner_attr = setting("banner_attr", "112");
  const pid_t pid = fork();
  if (pid == 0) {
    // In the programs' directory, where a parent finds its companion.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(path.c_str(), path.c_str(), text_attr.c_str(), banner_attr.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int run_menu(const std::string& programs_directory) {
  for (;;) {
    const std::vector<std::string> programs = suite_programs(programs_directory);
    std::printf("\n  Kestrelwick Laboratory Benchmark Series\n\n");
    for (size_t i = 0; i < programs.size(); ++i) {
      const TimedTest* timed = find_timed_test(programs[i]);
      std::printf("  %2zu. %s%s\n", i + 1, programs[i].c_str(), timed ? "  (timed)" : "");
    }
    std::printf("\n  Number to run, Q to quit: ");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 0;
    if (line == "q" || line == "Q") return 0;
    char* end = nullptr;
    const long choice = std::strtol(line.c_str(), &end, 10);
    if (line.empty() || *end != '\0' || choice < 1 || choice > static_cast<long>(programs.size())) continue;
    run_program(programs_directory, programs[static_cast<size_t>(choice - 1)]);
    std::printf("\n  Press Enter for the menu.");
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) return 0;
  }
}

}  // namespace runner
