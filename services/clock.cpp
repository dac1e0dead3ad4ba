#include "services/clock.h"

#include <cstdio>

#include "platform/pc.h"
#include "services/failure.h"

namespace services {

namespace {

constexpr uint8_t GET_DATE = 0x2A, GET_TIME = 0x2C, SET_TIME = 0x2D;  // INT 21h

pc::Regs dos(pc::Pc& pc, uint8_t function) {
  pc::Regs r = pc.program_regs();
  r.set_ah(function);
  pc.interrupt(0x21, r);
  return r;
}

}  // namespace

std::string date_text(pc::Pc& pc) {
  const pc::Regs r = dos(pc, GET_DATE);
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04u", r.dh(), r.dl(), r.cx);
  return text;
}

std::string time_text(pc::Pc& pc) {
  const pc::Regs r = dos(pc, GET_TIME);
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", r.ch(), r.cl(), r.dh());
  return text;
}

void set_time(pc::Pc& pc, int hour, int minute, int second) {
  pc::Regs r = pc.program_regs();
  r.set_ah(SET_TIME);
  r.set_ch(static_cast<uint8_t>(hour));
  r.set_cl(static_cast<uint8_t>(minute));
  r.set_dh(static_cast<uint8_t>(second));
  r.set_dl(0);
  const bool in_range = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
  if (in_range) pc.interrupt(0x21, r);
  if (!in_range || r.al() != 0) {
    char text[48];
    std::snprintf(text, sizeof text, "Not a time of day: %d:%d:%d", hour, minute, second);
    end_program(pc, text);
  }
}

}  // namespace services
