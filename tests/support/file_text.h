// A file's whole contents as a string, "" when it cannot be read: what a test compares a
// program's output with.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace test {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace test
