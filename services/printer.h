// The LPT1 channel: lines end CR LF; at the default width of 80 a line breaks by itself after
// its 80th character, and an item that does not fit in the rest of the line goes whole to the
// next; width 255 means no automatic break. A printer that takes no more ends the program.
#pragma once

#include <string_view>

namespace pc {
class Pc;
}

namespace services {

inline constexpr int PRINTER_DEFAULT_WIDTH = 80;
inline constexpr int PRINTER_NO_BREAK = 255;

class PrinterChannel {
 public:
  explicit PrinterChannel(pc::Pc& pc) : pc_(pc) {}
  void set_width(int width);  // 1 to 255
  // `keep_open` (";"): the line stays open after the item; else CR LF follows.
  void print(std::string_view text, bool keep_open = false);
  void print(float number, bool keep_open = false);

 private:
  void send(std::string_view bytes);
  void put(char c);

  pc::Pc& pc_;
  int width_ = PRINTER_DEFAULT_WIDTH;
  int column_ = 0;  // characters already on the line
};

inline constexpr std::string_view PRINTER_NOT_READY_MESSAGE = "Printer not ready";

}  // namespace services
