// INT 10h: video services.
#include "platform/bios/bios_services.h"
#include "platform/pc.h"

namespace pc {

void bios_teletype(Pc& pc, uint8_t ch) {
  VideoAdapter& v = pc.video();
  const uint8_t page = v.active_page();
  CursorPos pos = v.cursor(page);
  switch (ch) {
    case 0x07: return;  // bell: the PC has no speaker
    case 0x08:
      if (pos.col > 0) --pos.col;
      break;
    case 0x0D: pos.col = 0; break;
    case 0x0A: ++pos.row; break;
    default:
      v.put_char(page, pos.row, pos.col, ch);
      if (++pos.col >= v.columns()) {
        pos.col = 0;
        ++pos.row;
      }
  }
  if (pos.row >= v.rows()) {
    // The new bottom line takes the attribute of the cell the cursor is on, as the BIOS does.
    const uint8_t attr = v.cell(page, v.rows() - 1, pos.col).attr;
    v.scroll(0, 0, v.rows() - 1, v.columns() - 1, 1, attr);
    pos.row = static_cast<uint8_t>(v.rows() - 1);
  }
  v.set_cursor(page, pos);
}

namespace {

// Functions 09h and 0Ah: CX copies of a character from the cursor on, without moving it.
void write_repeated(Pc& pc, const Regs& r, bool with_attribute) {
  VideoAdapter& v = pc.video();
  const uint8_t page = r.bh();
  const CursorPos pos = v.cursor(page);
  int row = pos.row, col = pos.col;
  for (uint16_t n = 0; n < r.cx && row < v.rows(); ++n) {
    if (with_attribute) {
      v.put_cell(page, row, col, {r.al(), r.bl()});
    } else {
      v.put_char(page, row, col, r.al());
    }
    if (++col >= v.columns()) {
      col = 0;
      ++row;
    }
  }
}

}  // namespace

void bios_video(Pc& pc, Regs& r) {
  VideoAdapter& v = pc.video();
  switch (r.ah()) {
    case 0x00:  // set video mode
      v.set_mode(r.al());
      break;
    case 0x01:  // set cursor type
      v.set_cursor_type(r.cx);
      break;
    case 0x02:  // set cursor position
      v.set_cursor(r.bh(), {r.dh(), r.dl()});
      break;
    case 0x03: {  // read cursor position and type
      const CursorPos pos = v.cursor(r.bh());
      r.set_dh(pos.row);
      r.set_dl(pos.col);
      r.cx = v.cursor_type();
      break;
    }
    case 0x05:  // select active display page
      v.set_active_page(r.al());
      break;
    case 0x06:  // scroll window up
      v.scroll(r.ch(), r.cl(), r.dh(), r.dl(), r.al(), r.bh());
      break;
    case 0x07:  // scroll window down
      v.scroll(r.ch(), r.cl(), r.dh(), r.dl(), r.al() == 0 ? 0 : -int{r.al()}, r.bh());
      break;
    case 0x08: {  // read character and attribute at cursor
      const CursorPos pos = v.cursor(r.bh());
      const Cell c = v.cell(r.bh(), pos.row, pos.col);
      r.set_al(c.ch);
      r.set_ah(c.attr);
      break;
    }
    case 0x09:  // write character and attribute at cursor
      write_repeated(pc, r, true);
      break;
    case 0x0A:  // write character only at cursor
      write_repeated(pc, r, false);
      break;
    case 0x0B:  // set colour palette: BH 0 sets the border (background in graphics)
      if (r.bh() == 0) v.set_border_colour(r.bl());
      break;
    case 0x0C:  // write graphics pixel
      v.set_pixel(r.cx, r.dx, (r.al() & 1) != 0);
      break;
    case 0x0D:  // read graphics pixel
      r.set_al(v.pixel(r.cx, r.dx) ? 1 : 0);
      break;
    case 0x0E:  // teletype output
      bios_teletype(pc, r.al());
      break;
    case 0x0F:  // get current video state
      r.set_al(v.mode());
      r.set_ah(static_cast<uint8_t>(v.columns()));
      r.set_bh(v.active_page());
      break;
    default:  // unhandled
      break;
  }
}

}  // namespace pc
