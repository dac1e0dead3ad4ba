#include "runner/timed_tests.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace runner {

namespace {

std::string digit(int n) { return std::string(1, static_cast<char>('0' + n)); }

std::vector<Answer> none(const RunOptions&) { return {}; }

std::vector<Answer> memory_answers(const RunOptions& o) {
  // Asked only where there is extended memory; a question never asked is never answered.
  return {{"IS THIS OK?", o.allow_extended_write ? "Y" : "N"}};
}

std::vector<Answer> file_answers(const RunOptions& o) {
  std::vector<Answer> answers = {{"Enter disk drive to test:", std::string(1, o.drive)},
                                 {"Number of repetitions (1-9):", digit(o.repetitions)}};
  if (o.repetitions > 1) answers.push_back({"Print screen after each?", "N"});
  return answers;
}

std::vector<Answer> sector_answers(const RunOptions& o) {
  return {{"Drive Letter for Test:", std::string(1, o.drive)}, {"Repetitions (1-5):", digit(o.repetitions)}};
}

std::vector<Answer> seek_answers(const RunOptions& o) {
  return {{"Hard Disk to Test (1 to", digit(o.hard_disk)}, {"Repetitions (1 to 5):", digit(o.repetitions)}};
}

std::vector<Answer> video_answers(const RunOptions&) { return {{"Press any key to begin", " "}}; }

const std::array<TimedTest, 8> TESTS = {{
    {28, "zorab28", false, none},
    {21, "zorab21", true, none},
    {29, "zorab29", true, none},
    {20, "zorab20", false, memory_answers},
    {23, "zorab23", false, file_answers},
    {26, "zorab26", false, sector_answers},
    {27, "zorab27", false, seek_answers},
    {24, "zorab24", false, video_answers},
}};

}  // namespace

std::span<const TimedTest> timed_tests() { return TESTS; }

std::vector<int> default_tests() {
  std::vector<int> numbers;
  for (const TimedTest& t : TESTS) numbers.push_back(t.number);
  return numbers;
}

const TimedTest* find_timed_test(const std::string& name) {
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("zorab", 0) == 0) lower.erase(0, 5);
  const auto found =
      std::find_if(TESTS.begin(), TESTS.end(), [&](const TimedTest& t) { return std::to_string(t.number) == lower; });
  return found == TESTS.end() ? nullptr : &*found;
}

}  // namespace runner
