// DOS file handles (functions 3Ch to 46h).
//
// A handle is an index into the program's handle table (PSP:34h points to it, PSP:32h holds its
// size); each entry holds the number of what the handle stands for, FFh when it is closed. The
// standard handles 0 to 4 start with the numbers 0 to 4: input, output and error (the console),
// auxiliary and printer. Opening a device by name gives a new handle with that device's number;
// any other name is a file of a drive (dos_files.cpp), whose number is its system file table entry.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint32_t PSP_HANDLE_COUNT = 0x32;
constexpr uint32_t PSP_HANDLE_TABLE = 0x34;
constexpr uint8_t CLOSED = 0xFF;
constexpr uint16_t STANDARD_HANDLES = 5;
constexpr uint8_t ACCESS_MODE_MASK = 0x07;  // 0 read, 1 write, 2 both; the sharing bits are free
constexpr uint8_t LAST_ACCESS_MODE = 2;
constexpr size_t MAX_PATH = 128;

enum class Device { console, auxiliary, printer, null, expanded_memory };

// What each number of the handle table stands for, indexed by the number.
constexpr Device DEVICE_OF_NUMBER[] = {
    Device::console,          // 0: standard input
    Device::console,          // 1: standard output, and CON opened by name
    Device::console,          // 2: standard error
    Device::auxiliary,        // 3: AUX
    Device::printer,          // 4: PRN
    Device::null,             // 5: NUL
    Device::expanded_memory,  // 6: the expanded-memory manager
};

struct DeviceName {
  std::string_view name;
  uint8_t number;
};

// The character devices DOS finds by name, in any directory and with any extension.
constexpr DeviceName DEVICE_NAMES[] = {
    {"CON", 1}, {"AUX", 3}, {"COM1", 3}, {"PRN", 4}, {"LPT1", 4}, {"NUL", 5}, {"EMMXXXX0", 6},
};

// The handle table's entry for `handle`: null past the table's size (PSP:32h). The table is where
// PSP:34h points, and the entry's offset wraps within that segment, as DOS indexes it.
uint8_t* handle_entry(Pc& pc, uint16_t handle) {
  const Memory& m = pc.memory();
  const uint32_t psp = Memory::linear(pc.psp_segment(), 0);
  if (handle >= m.read16(psp + PSP_HANDLE_COUNT)) return nullptr;
  const FarPtr table = m.read_far(psp + PSP_HANDLE_TABLE);
  return m.at(FarPtr{table.segment, static_cast<uint16_t>(table.offset + handle)});
}

std::optional<Device> device_of_handle(Pc& pc, uint16_t handle) {
  const uint8_t* entry = handle_entry(pc, handle);
  if (!entry || *entry >= std::size(DEVICE_OF_NUMBER)) return std::nullopt;
  return DEVICE_OF_NUMBER[*entry];
}

// The device a path names: its last part, without extension, in upper case. No name of a device
// is longer than eight characters, so the part is compared in a buffer of that size: every file
// opened is looked up here first.
std::optional<uint8_t> device_named(Pc& pc, std::string_view path) {
  constexpr size_t LONGEST_DEVICE_NAME = 8;
  const size_t separator = path.find_last_of(":\\/");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  name = name.substr(0, name.find('.'));
  if (name.size() > LONGEST_DEVICE_NAME) return std::nullopt;
  char upper[LONGEST_DEVICE_NAME];
  for (size_t i = 0; i < name.size(); ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  const std::string_view key(upper, name.size());
  for (const DeviceName& d : DEVICE_NAMES) {
    if (key != d.name) continue;
    if (DEVICE_OF_NUMBER[d.number] == Device::expanded_memory && !pc.ems()) return std::nullopt;
    return d.number;
  }
  return std::nullopt;
}

// The handle table's number for `handle`; none for a handle the program does not have open.
std::optional<uint8_t> number_of_handle(Pc& pc, uint16_t handle) {
  const uint8_t* entry = handle_entry(pc, handle);
  if (!entry || *entry == CLOSED) return std::nullopt;
  return *entry;
}

// The open file behind `handle`: one look at the handle table, one at the system file table.
OpenFile* file_of_handle(Pc& pc, uint16_t handle) {
  const uint8_t* entry = handle_entry(pc, handle);
  return entry ? pc.dos().open_file(*entry) : nullptr;
}

// Puts `number` into the program's first free handle: AX the handle. A file that finds no free
// handle is closed again.
void give_handle(Pc& pc, Regs& r, uint8_t number) {
  for (uint16_t handle = 0;; ++handle) {
    uint8_t* entry = handle_entry(pc, handle);
    if (!entry) break;
    if (*entry != CLOSED) continue;
    *entry = number;
    dos_ok(r);
    r.ax = handle;
    return;
  }
  if (dos_open_file_of(pc, number)) {
    Regs closing = r;
    dos_close_file(pc, number, closing);
  }
  dos_fail(r, dos_error::TOO_MANY_OPEN_FILES);
}

// Reading the console by handle is DOS's cooked line input: the line and its CR LF.
void read_console(Pc& pc, Regs& r) {
  StackFrame frame(pc, 130);
  Regs line = pc.program_regs();
  pc.memory().write8(frame.linear(), 128);
  pc.memory().write8(frame.linear() + 1, 0);
  line.ds = frame.address().segment;
  line.dx = frame.address().offset;
  dos_buffered_input(pc, line);
  dos_console_write(pc, '\n');
  const uint8_t typed = pc.memory().read8(frame.linear() + 1);
  std::string text;
  for (uint8_t i = 0; i < typed; ++i) text += static_cast<char>(pc.memory().read8(frame.linear() + 2 + i));
  text += "\r\n";
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), r.cx));
  for (uint16_t i = 0; i < n; ++i)
    pc.memory().write8(Memory::linear(r.ds, static_cast<uint16_t>(r.dx + i)), static_cast<uint8_t>(text[i]));
  dos_ok(r);
  r.ax = n;
}

// The device side of a write by handle, or "invalid handle". Kept out of dos_write_handle so that
// a file's write does not set up what a device's needs (its copy of the bytes, a console line).
[[gnu::noinline]] void write_device(Pc& pc, Regs& r) {
  const std::optional<Device> device = device_of_handle(pc, r.bx);
  if (!device) return dos_fail(r, dos_error::INVALID_HANDLE);
  std::string data(r.cx, '\0');
  for (uint16_t i = 0; i < r.cx; ++i)
    data[i] = static_cast<char>(pc.memory().read8(Memory::linear(r.ds, static_cast<uint16_t>(r.dx + i))));
  switch (*device) {
    case Device::console: dos_console_write(pc, data); break;
    case Device::printer: {
      // A printer that takes a byte no more ends the write there: the count says how far it got.
      uint16_t written = 0;
      while (written < r.cx && pc.printer().write(static_cast<uint8_t>(data[written])) == printer_status::READY) {
        ++written;
      }
      dos_ok(r);
      r.ax = written;
      return;
    }
    case Device::auxiliary: break;  // no serial port: the bytes go nowhere
    case Device::null:
    case Device::expanded_memory: break;  // a device that takes everything and keeps nothing
  }
  dos_ok(r);
  r.ax = r.cx;
}

// The device side of a read by handle, or "invalid handle"; apart for the same reason.
[[gnu::noinline]] void read_device(Pc& pc, Regs& r) {
  const std::optional<Device> device = device_of_handle(pc, r.bx);
  if (!device) return dos_fail(r, dos_error::INVALID_HANDLE);
  switch (*device) {
    case Device::console: return read_console(pc, r);
    case Device::null:
    case Device::expanded_memory:  // nothing to read: at its end at once
      dos_ok(r);
      r.ax = 0;
      return;
    case Device::auxiliary:
    case Device::printer: return dos_fail(r, dos_error::ACCESS_DENIED);
  }
}

}  // namespace

void dos_create_handle(Pc& pc, Regs& r) {
  const std::string path = pc.memory().read_string({r.ds, r.dx}, MAX_PATH);
  if (const std::optional<uint8_t> device = device_named(pc, path)) return give_handle(pc, r, *device);
  if (const std::optional<uint8_t> file = dos_create_file(pc, r, path)) give_handle(pc, r, *file);
}

void dos_open_handle(Pc& pc, Regs& r) {
  if ((r.al() & ACCESS_MODE_MASK) > LAST_ACCESS_MODE) return dos_fail(r, dos_error::INVALID_ACCESS_CODE);
  const std::string path = pc.memory().read_string({r.ds, r.dx}, MAX_PATH);
  if (const std::optional<uint8_t> device = device_named(pc, path)) return give_handle(pc, r, *device);
  if (const std::optional<uint8_t> file = dos_open_file(pc, r, path)) give_handle(pc, r, *file);
}

void dos_close_handle(Pc& pc, Regs& r) {
  const std::optional<uint8_t> number = number_of_handle(pc, r.bx);
  if (!number) return dos_fail(r, dos_error::INVALID_HANDLE);
  if (dos_open_file_of(pc, *number)) {
    *handle_entry(pc, r.bx) = CLOSED;
    return dos_close_file(pc, *number, r);
  }
  if (!device_of_handle(pc, r.bx)) return dos_fail(r, dos_error::INVALID_HANDLE);
  if (r.bx >= STANDARD_HANDLES) *handle_entry(pc, r.bx) = CLOSED;  // the standard devices stay open
  dos_ok(r);
}

void dos_seek_handle(Pc& pc, Regs& r) {
  if (OpenFile* file = file_of_handle(pc, r.bx)) return dos_seek_file(pc, *file, r);
  if (!device_of_handle(pc, r.bx)) return dos_fail(r, dos_error::INVALID_HANDLE);
  dos_ok(r);  // a device has no position: it stays at 0
  r.ax = r.dx = 0;
}

void dos_write_handle(Pc& pc, Regs& r) {
  if (OpenFile* file = file_of_handle(pc, r.bx)) return dos_write_file(pc, *file, r);
  write_device(pc, r);
}

void dos_read_handle(Pc& pc, Regs& r) {
  if (OpenFile* file = file_of_handle(pc, r.bx)) return dos_read_file(pc, *file, r);
  read_device(pc, r);
}

}  // namespace pc
