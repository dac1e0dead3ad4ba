#include "runner/menu.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "runner/settings.h"

namespace runner {

namespace {

// How the laboratory's menu starts a test: with the user's colours, the launcher also with the
// test number; the display evaluation and the printer tests with nothing.
enum class Arguments { colours, colours_and_number, none };

struct SuiteTest {
  int number;
  const char* title;
  const char* program;
  Arguments arguments;
};

// The suite's tests, one row each, in the order of their numbers.
constexpr SuiteTest SUITE_TESTS[] = {
    {7, "Print speed", "zorab07", Arguments::none},
    {8, "Print quality", "zorab08", Arguments::none},
    {9, "Printer feature setup", "zorab09", Arguments::none},
    {10, "Printer character set", "zorab10", Arguments::none},
    {12, "BASIC interpreter programs", "zorabxt", Arguments::colours_and_number},
    {17, "Colour display evaluation", "zorab17", Arguments::none},
    {20, "Memory access speed", "zorab20", Arguments::colours},
    {21, "Processor speed", "zorab21", Arguments::colours},
    {23, "File access speed", "zorab23", Arguments::colours},
    {24, "Video display speed", "zorab24", Arguments::colours},
    {26, "Random sector reads", "zorab26", Arguments::colours},
    {27, "Disk seeks", "zorab27", Arguments::colours},
    {28, "Processor instruction mix", "zorab28", Arguments::colours},
    {29, "Processor and coprocessor, floating point", "zorab29", Arguments::colours},
    {30, "Windows display information", "zorabxt", Arguments::colours_and_number},
};

std::string path_of(const std::string& directory, const SuiteTest& test) { return directory + "/" + test.program; }

bool installed(const std::string& directory, const SuiteTest& test) {
  return access(path_of(directory, test).c_str(), X_OK) == 0;
}

const SuiteTest* test_numbered(long number) {
  for (const SuiteTest& test : SUITE_TESTS) {
    if (test.number == number) return &test;
  }
  return nullptr;
}

int run_test(const std::string& directory, const SuiteTest& test) {
  const std::string path = path_of(directory, test);
  std::vector<std::string> words{path};
  if (test.arguments != Arguments::none) {
    words.push_back(setting("text_attr", "7"));
    words.push_back(setting("banner_attr", "112"));
  }
  if (test.arguments == Arguments::colours_and_number) words.push_back(std::to_string(test.number));
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // In the programs' directory, where a parent finds its companion and its data.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int run_menu(const std::string& programs_directory) {
  for (;;) {
    std::printf("\n  Kestrelwick Laboratory Benchmark Series\n\n");
    for (const SuiteTest& test : SUITE_TESTS) {
      std::printf("  %2d  %-42s%s\n", test.number, test.title,
                  installed(programs_directory, test) ? "" : "(not installed)");
    }
    std::printf("\n  Test number to run, Q to quit: ");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 0;
    if (line == "q" || line == "Q") return 0;
    char* end = nullptr;
    const SuiteTest* test = line.empty() ? nullptr : test_numbered(std::strtol(line.c_str(), &end, 10));
    if (!test || *end != '\0') continue;
    if (!installed(programs_directory, *test)) {
      std::printf("\n  Test %d is not installed in %s.\n", test->number, programs_directory.c_str());
    } else {
      run_test(programs_directory, *test);
    }
    std::printf("\n  Press Enter for the menu.");
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) return 0;
  }
}

}  // namespace runner
