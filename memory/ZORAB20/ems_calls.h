// The program's calls of the expanded-memory manager (INT 67h). Each stores the manager's status
// byte (AH) in the program's `ems_status` word; the page-frame, page-count and handle results
// are taken whatever the status.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace zorab20 {

inline constexpr char EMS_DEVICE_NAME[] = "EMMXXXX0";

// 0 when a manager is installed (its device opens) and reports status 0; else DOS's error code
// for the open, or the manager's status.
uint16_t ems_present(pc::Pc& pc);
uint16_t ems_page_frame(pc::Pc& pc);
uint16_t ems_free_pages(pc::Pc& pc);
uint16_t ems_total_pages(pc::Pc& pc);
uint16_t ems_alloc(pc::Pc& pc, uint16_t pages);  // the handle
void ems_map(pc::Pc& pc, uint16_t handle, uint16_t logical_page, uint16_t physical_page);
uint16_t ems_release(pc::Pc& pc, uint16_t handle);  // the status
uint16_t ems_status(pc::Pc& pc);

}  // namespace zorab20
