// The DOS clock as text: the date "mm-dd-yyyy", the time of day "hh:mm:ss", and setting the time.
#pragma once

#include <string>

namespace pc {
class Pc;
}

namespace services {

std::string date_text(pc::Pc& pc);
std::string time_text(pc::Pc& pc);
// Ends the program on a time DOS refuses.
void set_time(pc::Pc& pc, int hour, int minute, int second);

}  // namespace services
