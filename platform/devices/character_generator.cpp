#include "platform/devices/character_generator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/devices/cp437.h"

namespace pc {

namespace {

constexpr size_t MAX_FONT_BYTES = 1 << 20;  // console fonts are a few kilobytes
constexpr uint8_t PSF1_MAGIC[] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF;
constexpr uint16_t PSF1_SEQUENCE = 0xFFFE;
constexpr uint8_t PSF2_MAGIC[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HAS_TABLE = 0x01;
constexpr uint8_t PSF2_SEPARATOR = 0xFF;
constexpr uint8_t PSF2_SEQUENCE = 0xFE;

uint32_t le32_at(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint8_t GZIP_MAGIC[] = {0x1F, 0x8B};

std::vector<uint8_t> read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the font " + path);
  std::vector<uint8_t> bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(std::min<size_t>(st.st_size, MAX_FONT_BYTES + 1));
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      throw std::runtime_error("cannot read the font " + path);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > MAX_FONT_BYTES) {
      close(fd);
      throw std::runtime_error("the font " + path + " is too large to be a console font");
    }
  }
  close(fd);
  return bytes;
}

// Each gzip member in turn, into one buffer as large as the last member's trailer says the font
// is (grown when that is wrong): with all of its output room at once zlib inflates without the
// window and buffers its file functions make, which cost more than the font when a program starts.
std::vector<uint8_t> inflate_gzip(const std::vector<uint8_t>& in, const std::string& path) {
  const auto fail = [&](const std::string& what) { return std::runtime_error(what + " the font " + path); };
  size_t room = 4096;
  if (in.size() >= 4) room = std::clamp<size_t>(le32_at(in.data() + in.size() - 4) + 1, room, MAX_FONT_BYTES + 1);
  std::vector<uint8_t> out(room);
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw fail("cannot inflate");
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  size_t produced = 0;
  for (;;) {
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    const int status = inflate(&z, Z_FINISH);
    produced = out.size() - z.avail_out;
    if (status == Z_STREAM_END) {
      // Another member may follow, as gzip concatenates them; anything else after one is ignored.
      if (z.avail_in < 2 || z.next_in[0] != GZIP_MAGIC[0] || z.next_in[1] != GZIP_MAGIC[1]) break;
      inflateReset(&z);
      continue;
    }
    if (status == Z_BUF_ERROR && z.avail_out == 0 && out.size() <= MAX_FONT_BYTES) {
      out.resize(std::min(out.size() * 2, MAX_FONT_BYTES + 1));
      continue;
    }
    inflateEnd(&z);
    if (status == Z_BUF_ERROR && z.avail_out == 0)
      throw std::runtime_error("the font " + path + " is too large to be a console font");
    throw fail("cannot read");
  }
  inflateEnd(&z);
  if (produced > MAX_FONT_BYTES) throw std::runtime_error("the font " + path + " is too large to be a console font");
  out.resize(produced);
  return out;
}

// The font's bytes, inflated when the file is gzipped.
std::vector<uint8_t> read_gzip_or_plain(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  if (bytes.size() < 2 || bytes[0] != GZIP_MAGIC[0] || bytes[1] != GZIP_MAGIC[1]) return bytes;
  return inflate_gzip(bytes, path);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le32_at(b.data() + at); }

// Decodes one UTF-8 character at `i`, moving past it; 0xFFFD for a broken one.
char32_t next_utf8(const std::vector<uint8_t>& b, size_t& i, size_t end) {
  const uint8_t lead = b[i++];
  int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  char32_t ch = more == 0 ? lead : lead & (0x3F >> more);
  for (; more > 0; --more) {
    if (i >= end || (b[i] & 0xC0) != 0x80) return 0xFFFD;
    ch = ch << 6 | (b[i++] & 0x3F);
  }
  return ch;
}

// Pictures a console font may hold in another form: the triangles 10h and 11h are often there
// only as the larger pointers.
struct Alternate {
  uint8_t code;
  char32_t shown;
};
constexpr Alternate ALTERNATES[] = {{0x10, U'\u25B6'}, {0x11, U'\u25C0'}};

// The first glyph the font's Unicode table gives each character the generator may show (code
// page 437's, and the stand-ins for some of them): the table names a thousand or so characters,
// each looked up as it is read in an open-addressed table of the few hundred wanted, a quarter
// full, so that a lookup is one probe or two (a sorted list's binary search, mispredicted at
// every step, took as long as the rest of reading the font).
class FirstGlyphs {
 public:
  FirstGlyphs() {
    slots_.fill(Slot{EMPTY, NONE});
    for (int code = 0; code < 256; ++code) want(cp437_to_unicode(static_cast<uint8_t>(code)));
    want(U' ');
    for (const Alternate& a : ALTERNATES) want(a.shown);
  }

  // The table gives `ch` the glyph `glyph`; only its first one counts.
  void found(char32_t ch, size_t glyph) {
    Slot& slot = slot_of(ch);
    if (slot.ch == ch && slot.glyph == NONE) slot.glyph = glyph;
  }

  // The glyph of `ch`, or nothing when the table gives it none.
  std::optional<size_t> glyph(char32_t ch) {
    const Slot& slot = slot_of(ch);
    if (slot.ch != ch || slot.glyph == NONE) return std::nullopt;
    return slot.glyph;
  }

 private:
  static constexpr size_t NONE = SIZE_MAX;
  static constexpr char32_t EMPTY = 0xFFFFFFFF;  // no character
  static constexpr int SLOT_BITS = 10;
  struct Slot {
    char32_t ch;
    size_t glyph;
  };

  void want(char32_t ch) { slot_of(ch).ch = ch; }

  // The slot that holds `ch`, or the empty one where it would go.
  Slot& slot_of(char32_t ch) {
    size_t i = (ch * 2654435761u) >> (32 - SLOT_BITS);
    while (slots_[i].ch != ch && slots_[i].ch != EMPTY) i = (i + 1) & (slots_.size() - 1);
    return slots_[i];
  }

  std::array<Slot, size_t{1} << SLOT_BITS> slots_;
};

}  // namespace

CharacterGenerator load_character_generator(const std::string& path) {
  const std::vector<uint8_t> b = read_gzip_or_plain(path);
  auto fail = [&](const std::string& what) -> std::runtime_error {
    return std::runtime_error("the font " + path + " " + what);
  };
  size_t glyph_count = 0, glyph_bytes = 0, height = 0, width = 0, glyphs_at = 0, table_at = 0;
  bool psf2 = false, has_table = false;
  if (b.size() >= 4 && b[0] == PSF1_MAGIC[0] && b[1] == PSF1_MAGIC[1]) {
    glyph_count = (b[2] & PSF1_MODE_512) ? 512 : 256;
    has_table = (b[2] & PSF1_MODE_HAS_TABLE) != 0;
    glyph_bytes = height = b[3];
    width = 8;
    glyphs_at = 4;
  } else if (b.size() >= 32 && std::equal(std::begin(PSF2_MAGIC), std::end(PSF2_MAGIC), b.begin())) {
    psf2 = true;
    glyphs_at = le32(b, 8);
    has_table = (le32(b, 12) & PSF2_HAS_TABLE) != 0;
    glyph_count = le32(b, 16);
    glyph_bytes = le32(b, 20);
    height = le32(b, 24);
    width = le32(b, 28);
  } else {
    throw fail("is no PSF font");
  }
  if (width != CharacterGenerator::SIZE || height != CharacterGenerator::SIZE ||
      glyph_bytes != CharacterGenerator::SIZE) {
    throw fail("has glyphs of " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x 8");
  }
  if (glyph_count > 4096 || glyphs_at + glyph_count * glyph_bytes > b.size()) throw fail("is cut short");
  if (!has_table) throw fail("has no Unicode table");
  table_at = glyphs_at + glyph_count * glyph_bytes;

  FirstGlyphs glyph_of;
  size_t i = table_at;
  for (size_t glyph = 0; glyph < glyph_count && i < b.size(); ++glyph) {
    bool in_sequence = false;
    if (psf2) {
      while (i < b.size() && b[i] != PSF2_SEPARATOR) {
        if (b[i] == PSF2_SEQUENCE) {
          in_sequence = true;
          ++i;
          continue;
        }
        const char32_t ch = next_utf8(b, i, b.size());
        if (!in_sequence) glyph_of.found(ch, glyph);
      }
      ++i;
    } else {
      while (i + 1 < b.size()) {
        const uint16_t u = static_cast<uint16_t>(b[i] | b[i + 1] << 8);
        i += 2;
        if (u == PSF1_SEPARATOR) break;
        if (u == PSF1_SEQUENCE) in_sequence = true;
        if (!in_sequence && u != PSF1_SEQUENCE) glyph_of.found(u, glyph);
      }
    }
  }

  CharacterGenerator font;
  font.path = path;
  for (int code = 0; code < 256; ++code) {
    const char32_t ch = cp437_to_unicode(static_cast<uint8_t>(code));
    std::optional<size_t> glyph = glyph_of.glyph(ch);
    if (!glyph && ch == 0x00A0) glyph = glyph_of.glyph(U' ');
    for (const Alternate& a : ALTERNATES) {
      if (!glyph && a.code == code) glyph = glyph_of.glyph(a.shown);
    }
    if (!glyph) {
      if (ch != U' ') font.missing.push_back(static_cast<uint8_t>(code));
      continue;
    }
    for (int row = 0; row < CharacterGenerator::SIZE; ++row)
      font.glyphs[code][row] = b[glyphs_at + *glyph * glyph_bytes + row];
  }
  return font;
}

CharacterGenerator load_character_generator() {
  std::string tried;
  for (const char* path : CONSOLE_FONT_FILES) {
    if (!std::filesystem::exists(path)) continue;
    try {
      return load_character_generator(path);
    } catch (const std::runtime_error& e) {
      tried += std::string("; ") + e.what();
    }
  }
  throw std::runtime_error("no 8 x 8 console font found (install Debian's console-setup-linux)" + tried);
}

}  // namespace pc
