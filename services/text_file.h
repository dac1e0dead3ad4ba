// A sequential text file opened for input: read line by line, each line without its CR LF (a
// lone LF ends a line too). A file that cannot be opened ends the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Pc;
}

namespace services {

class TextFile {
 public:
  TextFile(pc::Pc& pc, std::string_view name);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool at_end();
  // Ends the program when the file has no more lines.
  std::string read_line();
  void close();

 private:
  bool fill();

  pc::Pc& pc_;
  std::string name_;
  uint16_t handle_ = 0;
  bool open_ = false;
  std::string buffer_;
  size_t next_ = 0;
  bool file_ended_ = false;
};

}  // namespace services
