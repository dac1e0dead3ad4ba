// The string functions, positions counted from 1. A code outside 0-255, the code of an empty
// string or a text that is no number ends the program (`pc` says where its message goes).
#pragma once

#include <string>
#include <string_view>

namespace pc {
class Pc;
}

namespace services {

std::string chr(pc::Pc& pc, int code);
int asc(pc::Pc& pc, std::string_view text);
int len(std::string_view text);
// Up to `count` characters from position `start` (all to the end when count is left out).
std::string mid(std::string_view text, int start, int count = -1);
std::string left(std::string_view text, int count);
std::string right(std::string_view text, int count);
// Where `wanted` first occurs in `text` from position `start`; 0: nowhere.
int instr(std::string_view text, std::string_view wanted, int start = 1);
std::string copies(int count, std::string_view text);
std::string str(float value);  // a number item without its trailing blank
float val(pc::Pc& pc, std::string_view text);
// Divides; a division by zero ends the program.
float divide(pc::Pc& pc, float dividend, float divisor);

}  // namespace services
