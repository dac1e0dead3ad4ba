// DOS date and time (functions 2Ah to 2Dh).
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

void dos_clock_services(Pc& pc, Regs& r) {
  Clock& clock = pc.clock();
  switch (r.ah()) {
    case 0x2A: {  // get date: CX year, DH month, DL day, AL weekday
      const DosDate d = clock.date();
      r.cx = d.year;
      r.set_dh(d.month);
      r.set_dl(d.day);
      r.set_al(d.weekday);
      break;
    }
    case 0x2B:  // set date: AL 0 when valid, FFh when refused
      r.set_al(clock.set_date(DosDate{r.cx, r.dh(), r.dl(), 0}) ? 0x00 : 0xFF);
      break;
    case 0x2C: {  // get time: CH hour, CL minute, DH second, DL hundredths
      const DosTime t = clock.time();
      r.set_ch(t.hour);
      r.set_cl(t.minute);
      r.set_dh(t.second);
      r.set_dl(t.hundredth);
      break;
    }
    case 0x2D:  // set time
      r.set_al(clock.set_time(DosTime{r.ch(), r.cl(), r.dh(), r.dl()}) ? 0x00 : 0xFF);
      break;
    default: break;
  }
}

}  // namespace pc
