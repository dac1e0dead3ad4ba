// The seven pages of the help facility, as data: heading, colours, layout and paragraphs.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace zorab17 {

struct HelpPage {
  const char* heading;
  std::optional<int> colour;  // on black; none: the colour the help menu left
  int blank_lines_after_heading;
  std::vector<std::vector<const char*>> paragraphs;
  int blank_lines_before_prompt;
  const char* prompt;
  bool new_line_after_prompt;
};

inline constexpr int HELP_PAGES = 7;
const std::array<HelpPage, HELP_PAGES>& help_pages();

}  // namespace zorab17
