// DOS functions 0Eh, 19h, 29h, 32h, 36h, 3Bh and 47h: which drive is current, what a drive holds, and
// the current directory of each drive.
#include "platform/dos/dos_drives.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_services.h"
#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint8_t LAST_DRIVE_COUNT = 26;  // A: to Z:, as LASTDRIVE=Z
constexpr uint8_t INVALID = 0xFF;

// DL as functions 32h and 36h take it: 0 the current drive, 1 A:, 2 B:, ...
DriveFileSystem* drive_of_dl(Pc& pc, uint8_t dl, uint8_t& number) {
  number = dl == 0 ? pc.dos().current_drive : static_cast<uint8_t>(dl - 1);
  return pc.drive(number);
}

void select_disk(Pc& pc, Regs& r) {
  if (pc.drive(r.dl())) pc.dos().current_drive = r.dl();
  r.set_al(LAST_DRIVE_COUNT);
}

// Writes the drive parameter block of DOS 3 in DOS's data and points DS:BX at it.
void drive_parameter_block(Pc& pc, Regs& r) {
  uint8_t number = 0;
  DriveFileSystem* drive = drive_of_dl(pc, r.dl(), number);
  if (!drive) return r.set_al(INVALID);
  const DriveGeometry g = drive->geometry();
  Memory& m = pc.memory();
  const uint16_t offset = static_cast<uint16_t>(number * DPB_BYTES);
  const uint32_t a = Memory::linear(DPB_SEGMENT, offset);
  for (uint16_t i = 0; i < DPB_BYTES; ++i) m.write8(a + i, 0);
  uint8_t shift = 0;
  while ((1u << shift) < g.sectors_per_cluster) ++shift;
  m.write8(a + 0x00, number);
  m.write8(a + 0x01, 0);  // the unit within its driver
  m.write16(a + 0x02, g.bytes_per_sector);
  m.write8(a + 0x04, static_cast<uint8_t>(g.sectors_per_cluster - 1));
  m.write8(a + 0x05, shift);
  m.write16(a + 0x06, g.reserved_sectors);
  m.write8(a + 0x08, g.fat_count);
  m.write16(a + 0x09, g.root_entries);
  m.write16(a + 0x0B, g.first_data_sector);
  m.write16(a + 0x0D, g.highest_cluster);
  m.write8(a + 0x0F, static_cast<uint8_t>(std::min<uint16_t>(g.sectors_per_fat, 0xFF)));  // a byte in DOS 3
  m.write16(a + 0x10, g.first_directory_sector);
  m.write8(a + 0x16, g.media_descriptor);
  m.write8(a + 0x17, 0);                    // accessed
  m.write_far(a + 0x18, {0xFFFF, 0xFFFF});  // the last block of the chain
  r.set_al(0);
  r.ds = DPB_SEGMENT;
  r.bx = offset;
}

void free_space(Pc& pc, Regs& r) {
  uint8_t number = 0;
  DriveFileSystem* drive = drive_of_dl(pc, r.dl(), number);
  if (!drive) {
    r.ax = 0xFFFF;
    return;
  }
  const FreeSpace f = drive->free_space();
  r.ax = f.sectors_per_cluster;
  r.bx = f.free_clusters;
  r.cx = f.bytes_per_sector;
  r.dx = f.total_clusters;
}

bool is_separator(uint8_t c) { return c == ':' || c == '.' || c == ';' || c == ',' || c == '=' || c == '+'; }
bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
bool ends_name(uint8_t c) {
  return c < 0x21 || is_separator(c) || c == '"' || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' ||
         c == '|' || c == '\\';
}

// Copies a name field of `width` characters from DS:SI into the FCB, blank-filled; '*' fills the
// rest with '?'. Returns true when the field holds a wildcard.
bool parse_field(Memory& m, Regs& r, uint32_t field, int width) {
  bool wildcard = false;
  int i = 0;
  for (;;) {
    const uint8_t c = m.read8(Memory::linear(r.ds, r.si));
    if (ends_name(c)) break;
    r.si = static_cast<uint16_t>(r.si + 1);
    if (i >= width) continue;  // DOS skips what does not fit
    if (c == '*') {
      wildcard = true;
      while (i < width) m.write8(field + i++, '?');
      continue;
    }
    if (c == '?') wildcard = true;
    m.write8(field + i++, static_cast<uint8_t>(std::toupper(c)));
  }
  for (; i < width; ++i) m.write8(field + i, ' ');
  return wildcard;
}

// Function 29h: parses a file name at DS:SI into the FCB at ES:DI. AL: bit 0 skips leading
// separators; bits 1-3 keep the FCB's drive, name and extension when the text has none (here the
// fields are always filled, as when the bits are clear). Returns AL 0, 1 with a wildcard, or FFh
// when the character before a colon names no drive; DS:SI after the name.
void parse_file_name(Pc& pc, Regs& r) {
  Memory& m = pc.memory();
  const uint32_t fcb = Memory::linear(r.es, r.di);
  const auto at = [&](int k) { return m.read8(Memory::linear(r.ds, static_cast<uint16_t>(r.si + k))); };
  const bool skip_separators = (r.al() & 0x01) != 0;
  while (is_blank(at(0))) r.si = static_cast<uint16_t>(r.si + 1);
  if (skip_separators && is_separator(at(0))) {
    r.si = static_cast<uint16_t>(r.si + 1);
    while (is_blank(at(0))) r.si = static_cast<uint16_t>(r.si + 1);
  }
  uint8_t result = 0;
  m.write8(fcb, 0);  // the default drive
  if (at(1) == ':') {
    // Whatever character stands before the colon names a drive by its code: 'A' (or 'a') is 1,
    // '@' 0 the default drive; any other ('~', '\\', a digit) is a drive that is not there.
    const uint8_t letter = at(0);
    const uint8_t drive = static_cast<uint8_t>((letter >= 'a' && letter <= 'z' ? letter - 0x20 : letter) - '@');
    if (drive != 0 && (drive > LAST_DRIVE_COUNT || !pc.drive(static_cast<uint8_t>(drive - 1)))) result = INVALID;
    m.write8(fcb, drive);
    r.si = static_cast<uint16_t>(r.si + 2);
  }
  bool wildcard = parse_field(m, r, fcb + 1, 8);
  if (at(0) == '.') {
    r.si = static_cast<uint16_t>(r.si + 1);
    wildcard = parse_field(m, r, fcb + 9, 3) || wildcard;
  } else {
    for (int i = 0; i < 3; ++i) m.write8(fcb + 9 + i, ' ');
  }
  if (result != INVALID && wildcard) result = 1;
  r.set_al(result);
}

constexpr uint16_t MAX_PATH_BYTES = 128;
constexpr uint16_t CURRENT_DIRECTORY_BYTES = 64;  // the buffer of function 47h, NUL included

std::string read_path(const Memory& m, FarPtr at) {
  std::string text;
  for (uint16_t i = 0; i < MAX_PATH_BYTES; ++i) {
    const uint8_t c = m.read8(Memory::linear(at.segment, static_cast<uint16_t>(at.offset + i)));
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

// Function 3Bh: makes the directory DS:DX names (the root too) the current directory of its
// drive; the current drive stays.
void change_directory(Pc& pc, Regs& r) {
  const std::string path = read_path(pc.memory(), FarPtr{r.ds, r.dx});
  DosState& dos = pc.dos();
  uint8_t drive = dos.current_drive;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A');
  }
  DriveFileSystem* fs = pc.drive(drive);
  const std::optional<ParsedPath> parsed =
      path.empty() || !fs ? std::nullopt : parse_dos_path(path, dos.current_directory[drive]);
  if (!parsed || !fs->is_directory(parsed->parts)) return dos_fail(r, dos_error::PATH_NOT_FOUND);
  dos.current_directory[drive] = parsed->parts;
  dos_ok(r);
}

// Function 47h: the current directory of drive DL (0 the current one, 1 A:) into the 64 bytes at
// DS:SI, without the drive and the leading backslash; the root is an empty string.
void current_directory(Pc& pc, Regs& r) {
  uint8_t number = 0;
  if (!drive_of_dl(pc, r.dl(), number)) return dos_fail(r, dos_error::INVALID_DRIVE);
  std::string text;
  for (const DosName& part : pc.dos().current_directory[number]) text += (text.empty() ? "" : "\\") + part.text;
  text.resize(std::min<size_t>(text.size(), CURRENT_DIRECTORY_BYTES - 1));
  Memory& m = pc.memory();
  for (size_t i = 0; i <= text.size(); ++i) {
    const uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    m.write8(Memory::linear(r.ds, static_cast<uint16_t>(r.si + i)), c);
  }
  r.ax = 0x0100;  // as DOS leaves it
  dos_ok(r);
}

}  // namespace

uint16_t dos_resolve_path(Pc& pc, std::string_view path, ResolvedPath& resolved) {
  DosState& dos = pc.dos();
  uint8_t drive = dos.current_drive;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A');
  }
  DriveFileSystem* fs = pc.drive(drive);
  if (!fs) return dos_error::PATH_NOT_FOUND;
  std::optional<ParsedPath> parsed = parse_dos_path(path, dos.current_directory[drive]);
  if (!parsed || parsed->parts.empty()) return dos_error::PATH_NOT_FOUND;
  resolved = {drive, fs, std::move(parsed->parts)};
  return 0;
}

bool dos_resolve_program_file(Pc& pc, std::string_view path, ResolvedPath& resolved) {
  if (pc.program_files() == nullptr || path.find_first_of(":\\/") != std::string_view::npos) return false;
  const std::optional<DosName> name = dos_name(path);
  if (!name) return false;
  resolved = {pc.dos().current_drive, pc.program_files(), {*name}};
  return true;
}

void dos_drive_services(Pc& pc, Regs& r) {
  switch (r.ah()) {
    case 0x0E: return select_disk(pc, r);                // select disk DL: AL = drives
    case 0x19: return r.set_al(pc.dos().current_drive);  // current disk
    case 0x29: return parse_file_name(pc, r);            // parse file name into an FCB
    case 0x32: return drive_parameter_block(pc, r);      // drive parameter block of DL
    case 0x36: return free_space(pc, r);                 // free disk space of DL
    case 0x3B: return change_directory(pc, r);           // change current directory
    case 0x47: return current_directory(pc, r);          // get current directory of DL
    default: return dos_fail(r, dos_error::INVALID_FUNCTION);
  }
}

}  // namespace pc
