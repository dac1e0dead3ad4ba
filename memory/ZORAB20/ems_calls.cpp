#include "ems_calls.h"

#include "common/far_string.h"
#include "platform/pc.h"
#include "program_data.h"

namespace zorab20 {

namespace {

constexpr uint8_t DOS_OPEN = 0x3D;
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t OPEN_FOR_READING = 0x00;

constexpr uint8_t EMS_GET_STATUS = 0x40;
constexpr uint8_t EMS_GET_PAGE_FRAME = 0x41;
constexpr uint8_t EMS_GET_PAGE_COUNTS = 0x42;
constexpr uint8_t EMS_ALLOCATE = 0x43;
constexpr uint8_t EMS_MAP = 0x44;
constexpr uint8_t EMS_RELEASE = 0x45;

// One INT 67h call; AH goes to `ems_status`, which is addressed through the stack segment (the
// program's data and stack segment), as the expanded read loop calls this while its data
// segment register shows the page frame.
pc::Regs ems_call(pc::Pc& pc, pc::Regs r) {
  pc.interrupt(0x67, r);
  pc.memory().write16(pc::Memory::linear(r.ss, EMS_STATUS), r.ah());
  return r;
}

pc::Regs ems_function(pc::Pc& pc, uint8_t function) {
  pc::Regs r = pc.program_regs();
  r.set_ah(function);
  return r;
}

}  // namespace

uint16_t ems_present(pc::Pc& pc) {
  const pc::StackFrame name(pc, sizeof EMS_DEVICE_NAME);
  kw::write_far_string(pc.memory(), name.address(), EMS_DEVICE_NAME);
  pc::Regs open = pc.program_regs();
  open.set_ah(DOS_OPEN);
  open.set_al(OPEN_FOR_READING);
  open.ds = name.address().segment;
  open.dx = name.address().offset;
  pc.interrupt(0x21, open);
  if (open.carry()) return open.ax;
  pc::Regs close = pc.program_regs();
  close.set_ah(DOS_CLOSE);
  close.bx = open.ax;
  pc.interrupt(0x21, close);
  return ems_call(pc, ems_function(pc, EMS_GET_STATUS)).ah();
}

uint16_t ems_page_frame(pc::Pc& pc) { return ems_call(pc, ems_function(pc, EMS_GET_PAGE_FRAME)).bx; }

uint16_t ems_free_pages(pc::Pc& pc) { return ems_call(pc, ems_function(pc, EMS_GET_PAGE_COUNTS)).bx; }

uint16_t ems_total_pages(pc::Pc& pc) { return ems_call(pc, ems_function(pc, EMS_GET_PAGE_COUNTS)).dx; }

uint16_t ems_alloc(pc::Pc& pc, uint16_t pages) {
  pc::Regs r = ems_function(pc, EMS_ALLOCATE);
  r.bx = pages;
  return ems_call(pc, r).dx;
}

void ems_map(pc::Pc& pc, uint16_t handle, uint16_t logical_page, uint16_t physical_page) {
  pc::Regs r = ems_function(pc, EMS_MAP);
  r.set_al(static_cast<uint8_t>(physical_page));
  r.bx = logical_page;
  r.dx = handle;
  ems_call(pc, r);
}

uint16_t ems_release(pc::Pc& pc, uint16_t handle) {
  pc::Regs r = ems_function(pc, EMS_RELEASE);
  r.dx = handle;
  return ems_call(pc, r).ah();
}

uint16_t ems_status(pc::Pc& pc) { return pc.memory().read16(pc::Memory::linear(pc.data_segment(), EMS_STATUS)); }

}  // namespace zorab20
