// INT 67h: the expanded-memory manager. Every function answers its status in AH.
#include "platform/dos/ems_manager.h"

#include "platform/devices/ems_board.h"
#include "platform/pc.h"

namespace pc {

namespace {

void set_status(Regs& r, EmsStatus status) { r.set_ah(static_cast<uint8_t>(status)); }

}  // namespace

void ems_services(Pc& pc, Regs& r) {
  EmsBoard* const board = pc.ems();
  if (!board) return;
  switch (r.ah()) {
    case 0x40:  // get status
      set_status(r, EmsStatus::ok);
      break;
    case 0x41:  // get page frame address: BX = segment
      r.bx = board->frame_segment();
      set_status(r, EmsStatus::ok);
      break;
    case 0x42:  // get unallocated page count: BX = unallocated pages, DX = total pages
      r.bx = board->free_pages();
      r.dx = board->total_pages();
      set_status(r, EmsStatus::ok);
      break;
    case 0x43: {  // allocate BX pages: DX = handle
      const EmsAllocation a = board->allocate(r.bx);
      if (a.status == EmsStatus::ok) r.dx = a.handle;
      set_status(r, a.status);
      break;
    }
    case 0x44:  // map handle DX's logical page BX (FFFFh: none) into physical page AL
      set_status(r, board->map(r.dx, r.bx, r.al()));
      break;
    case 0x45:  // deallocate the pages of handle DX
      set_status(r, board->release(r.dx));
      break;
    default:  // unhandled
      set_status(r, EmsStatus::undefined_function);
      break;
  }
}

}  // namespace pc
