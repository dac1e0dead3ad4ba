#include "platform/service_table.h"

#include <array>

#include "platform/bios/bios_at_services.h"
#include "platform/bios/bios_services.h"
#include "platform/dos/dos_critical_error.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/ems_manager.h"

namespace pc {

namespace {

constexpr Service SERVICES[] = {
    {0x05, "print screen", bios_print_screen},                     // bios/bios_print_screen.cpp
    {0x10, "video", bios_video},                                   // bios/bios_video.cpp
    {0x11, "equipment list", bios_equipment},                      // bios/bios_equipment.cpp
    {0x12, "memory size", bios_memory_size},                       // bios/bios_memory_size.cpp
    {0x13, "fixed disk", bios_fixed_disk},                         // bios/bios_fixed_disk.cpp
    {0x15, "AT system services", bios_at_services},                // bios/bios_at_services.cpp
    {0x16, "keyboard", bios_keyboard},                             // bios/bios_keyboard.cpp
    {0x17, "printer", bios_printer},                               // bios/bios_printer.cpp
    {0x1A, "time of day", bios_time},                              // bios/bios_time.cpp
    {0x20, "program terminate", dos_terminate},                    // dos/dos_terminate.cpp
    {0x21, "DOS function call", dos_service},                      // dos/dos.cpp
    {0x23, "break handler", dos_default_break},                    // dos/dos_break.cpp
    {0x24, "critical-error handler", dos_default_critical_error},  // dos/dos_critical_error.cpp
    {0x25, "absolute disk read", dos_absolute_read},               // dos/dos_absolute_read.cpp
    {0x67, "expanded-memory manager", ems_services},               // dos/ems_manager.cpp
};

}  // namespace

// Built while compiling: no code runs to fill it before the first interrupt.
constinit const std::array<ServiceHandler, 256> SERVICE_OF_VECTOR = [] {
  std::array<ServiceHandler, 256> table{};
  for (const Service& s : SERVICES) table[s.vector] = s.handler;
  return table;
}();

}  // namespace pc
