#include "platform/dos/dos_files.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "platform/dos/dos_critical_error.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr size_t MAX_PATH = 128;
constexpr uint8_t ACCESS_MODE_MASK = 0x07;  // 0 read, 1 write, 2 both; the sharing bits are free
// Ctrl-C is looked for at every 256th file call: often enough for a person (a pass makes thousands
// of calls a second), rarely enough that a timed loop stays the disk's (one look is a system call).
constexpr uint32_t BREAK_CHECK_CALLS = 256;

std::string path_at(Pc& pc, uint16_t segment, uint16_t offset) {
  return pc.memory().read_string({segment, offset}, MAX_PATH);
}

// A free entry of the system file table for `file`; none when the table is full.
std::optional<uint8_t> keep_open(Pc& pc, ResolvedPath path, std::unique_ptr<DriveFile> file) {
  std::vector<OpenFile>& files = pc.dos().files;
  auto slot = std::find_if(files.begin(), files.end(), [](const OpenFile& f) { return !f.file; });
  if (slot == files.end()) {
    if (files.size() >= 0xFF - DosState::FIRST_FILE_NUMBER) {
      file->close();
      return std::nullopt;
    }
    slot = files.insert(files.end(), OpenFile{});
  }
  *slot = OpenFile{std::move(file), path.drive, std::move(path.parts)};
  return static_cast<uint8_t>(DosState::FIRST_FILE_NUMBER + (slot - files.begin()));
}

// The look at the keyboard for a typed Ctrl-C, out of line: the count before it is all that most
// file calls carry.
[[gnu::noinline]] void look_for_typed_break(Pc& pc) {
  const std::optional<Key> key = pc.keyboard().peek();
  if (!key || key->ch != BREAK_KEY.ch) return;
  pc.keyboard().pop();
  dos_break(pc);
}

bool failed(Regs& r, const DosStatus& status) {
  if (status.ok()) return false;
  dos_fail(r, status.error);
  return true;
}

}  // namespace

void dos_check_typed_break(Pc& pc) {
  if (++pc.dos().file_calls % BREAK_CHECK_CALLS == 0) look_for_typed_break(pc);
}

std::optional<uint8_t> dos_create_file(Pc& pc, Regs& r, std::string_view name) {
  dos_check_typed_break(pc);
  ResolvedPath path;
  if (const uint16_t error = dos_resolve_path(pc, name, path)) {
    dos_fail(r, error);
    return std::nullopt;
  }
  std::unique_ptr<DriveFile> file;
  const uint8_t attributes = static_cast<uint8_t>(r.cx);
  const DosStatus status = dos_with_critical_errors(
      pc, path.drive, true, [&] { return path.file_system->create(path.parts, attributes, file); });
  if (failed(r, status)) return std::nullopt;
  const std::optional<uint8_t> number = keep_open(pc, std::move(path), std::move(file));
  if (!number) dos_fail(r, dos_error::TOO_MANY_OPEN_FILES);
  return number;
}

std::optional<uint8_t> dos_open_file(Pc& pc, Regs& r, std::string_view name) {
  dos_check_typed_break(pc);
  ResolvedPath path;
  if (const uint16_t error = dos_resolve_path(pc, name, path)) {
    dos_fail(r, error);
    return std::nullopt;
  }
  const auto mode = static_cast<OpenMode>(r.al() & ACCESS_MODE_MASK);
  std::unique_ptr<DriveFile> file;
  DosStatus status =
      dos_with_critical_errors(pc, path.drive, false, [&] { return path.file_system->open(path.parts, mode, file); });
  // A data file the current directory lacks is read from beside the program, as the suite's own
  // text is installed there; the user's copy in the current directory comes first.
  ResolvedPath beside;
  if (status.error == dos_error::FILE_NOT_FOUND && mode == OpenMode::read &&
      dos_resolve_program_file(pc, name, beside) && beside.file_system->open(beside.parts, mode, file).ok()) {
    status = {};
    // No drive's path: deleting a file of the drive never closes this one.
    path = {beside.drive, beside.file_system, {}};
  }
  if (failed(r, status)) return std::nullopt;
  const std::optional<uint8_t> number = keep_open(pc, std::move(path), std::move(file));
  if (!number) dos_fail(r, dos_error::TOO_MANY_OPEN_FILES);
  return number;
}

void dos_delete_file(Pc& pc, Regs& r) {
  dos_check_typed_break(pc);
  ResolvedPath path;
  if (const uint16_t error = dos_resolve_path(pc, path_at(pc, r.ds, r.dx), path)) return dos_fail(r, error);
  // A file still open is closed first, so that nothing written through it lands on the disk after
  // its entry is gone (its handles then answer "invalid handle").
  for (OpenFile& open : pc.dos().files) {
    if (!open.file || open.drive != path.drive || open.path != path.parts) continue;
    open.file->close();
    open.file.reset();
  }
  const DosStatus status =
      dos_with_critical_errors(pc, path.drive, true, [&] { return path.file_system->remove(path.parts); });
  if (!failed(r, status)) dos_ok(r);
}

OpenFile* dos_open_file_of(Pc& pc, uint8_t number) { return pc.dos().open_file(number); }

void dos_close_file(Pc& pc, uint8_t number, Regs& r) {
  dos_check_typed_break(pc);
  OpenFile* open = dos_open_file_of(pc, number);
  if (!open) return dos_fail(r, dos_error::INVALID_HANDLE);
  const DosStatus status = dos_with_critical_errors(pc, open->drive, true, [&] { return open->file->close(); });
  // Closed whatever the disk said: the handle is free again.
  if (OpenFile* still = dos_open_file_of(pc, number)) still->file.reset();
  if (!failed(r, status)) dos_ok(r);
}

// A read and a write make their first attempt themselves and leave any critical error to
// dos_after_critical_error, so that a transfer that succeeds sets up nothing for the handler.
void dos_read_file(Pc& pc, OpenFile& open, Regs& r) {
  dos_check_typed_break(pc);
  const uint16_t room = static_cast<uint16_t>(std::min<uint32_t>(r.cx, 0x10000u - r.dx));  // never past the segment
  const std::span<uint8_t> out{pc.memory().at(FarPtr{r.ds, r.dx}), room};
  uint16_t done = 0;
  DosStatus status = open.file->read(out, done);
  if (status.critical) [[unlikely]] {
    status =
        dos_after_critical_error(pc, open.drive, false, *status.critical, [&] { return open.file->read(out, done); });
  }
  if (failed(r, status)) return;
  dos_ok(r);
  r.ax = done;
}

void dos_write_file(Pc& pc, OpenFile& open, Regs& r) {
  dos_check_typed_break(pc);
  const uint16_t room = static_cast<uint16_t>(std::min<uint32_t>(r.cx, 0x10000u - r.dx));
  const std::span<const uint8_t> in{pc.memory().at(FarPtr{r.ds, r.dx}), room};
  uint16_t done = 0;
  DosStatus status = open.file->write(in, done);
  if (status.critical) [[unlikely]] {
    status =
        dos_after_critical_error(pc, open.drive, true, *status.critical, [&] { return open.file->write(in, done); });
  }
  if (failed(r, status)) return;
  dos_ok(r);
  r.ax = done;
}

void dos_seek_file(Pc& pc, OpenFile& open, Regs& r) {
  dos_check_typed_break(pc);
  if (r.al() > 2) return dos_fail(r, dos_error::INVALID_FUNCTION);
  const auto offset = static_cast<int32_t>((uint32_t{r.cx} << 16) | r.dx);
  uint32_t position = 0;
  const DosStatus status = dos_with_critical_errors(
      pc, open.drive, false, [&] { return open.file->seek(offset, static_cast<SeekOrigin>(r.al()), position); });
  if (failed(r, status)) return;
  dos_ok(r);
  r.dx = static_cast<uint16_t>(position >> 16);
  r.ax = static_cast<uint16_t>(position);
}

void dos_close_program_files(Pc& pc, uint16_t psp) {
  Memory& m = pc.memory();
  const uint32_t p = Memory::linear(psp, 0);
  const uint16_t count = m.read16(p + 0x32);
  const FarPtr table = m.read_far(p + 0x34);
  for (uint16_t h = 0; h < count; ++h) {
    uint8_t* entry = m.at(FarPtr{table.segment, static_cast<uint16_t>(table.offset + h)});  // wraps as DOS's index does
    OpenFile* open = dos_open_file_of(pc, *entry);
    if (!open) continue;
    open->file->close();  // committed; the program is gone, so nobody hears of an error
    open->file.reset();
    *entry = 0xFF;
  }
}

}  // namespace pc
