#include "teletype.h"

#include "common/screen.h"
#include "common/stopwatch.h"

namespace zorab24 {

namespace {

constexpr uint8_t VIDEO_SET_CURSOR = 0x02;
constexpr uint8_t VIDEO_TELETYPE = 0x0E;
constexpr uint8_t VIDEO_STATE = 0x0F;
constexpr uint8_t BLANK_ATTR = 0x07;
constexpr uint8_t TEXT_COLOUR = 0x07;  // BL: used by the BIOS in graphics modes only
constexpr uint16_t LAST_ROW = 24;

struct VideoState {
  uint8_t columns;
  uint8_t page;
};

VideoState video_state(pc::Pc& pc) {
  pc::Regs r = pc.program_regs();
  r.set_ah(VIDEO_STATE);
  pc.interrupt(0x10, r);
  return {r.ah(), r.bh()};
}

void home_cursor(pc::Pc& pc, uint8_t page) {
  pc::Regs r = pc.program_regs();
  r.set_ah(VIDEO_SET_CURSOR);
  r.set_bh(page);
  r.dx = 0;
  pc.interrupt(0x10, r);
}

}  // namespace

uint16_t teletype_test(pc::Pc& pc, std::string_view text, uint16_t lines, uint16_t screens) {
  kw::stopwatch_start(pc);
  const VideoState state = video_state(pc);
  const pc::Regs caller = pc.program_regs();
  for (uint16_t screen = 0; screen < screens; ++screen) {
    kw::scroll_up(pc, 0, 0, LAST_ROW, static_cast<uint16_t>(state.columns - 1), BLANK_ATTR, 0);
    home_cursor(pc, state.page);
    for (uint16_t line = 0; line < lines; ++line) {
      for (const char ch : text) {
        pc::Regs r = caller;
        r.set_ah(VIDEO_TELETYPE);
        r.set_al(static_cast<uint8_t>(ch));
        r.set_bh(state.page);
        r.set_bl(TEXT_COLOUR);
        pc.interrupt(0x10, r);
      }
    }
  }
  return kw::stopwatch_stop(pc);
}

}  // namespace zorab24
