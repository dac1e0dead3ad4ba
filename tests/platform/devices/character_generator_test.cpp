// Reading the character generator from a console font: each code page 437 character gets the
// first glyph the font's Unicode table gives it (never one named only inside a sequence), with
// the stand-ins for those it lacks, whether the font is PSF 1 or 2, plain or gzipped in one
// member or several; a gzipped file that is cut short or broken is refused with its name.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "platform/devices/character_generator.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int GLYPHS = 512;  // the table follows 4K of glyphs, more than the reader's first guess of the size
constexpr char32_t SEQUENCE = 0x10FFFF + 1;

// The table entries of the glyphs that have any: glyph 10 is 'A', 11 'A' again and 'C', 12 'D'
// and a sequence of 'B' with an accent, 13 the larger triangle, 14 the blank.
const std::vector<std::pair<int, std::u32string>> TABLE = {
    {10, U"A"}, {11, U"AC"}, {12, std::u32string(U"D") + SEQUENCE + U"B\u0301"}, {13, U"\u25B6"}, {14, U" "}};

uint8_t glyph_byte(int glyph) { return static_cast<uint8_t>(glyph % 251 + 1); }

void put_le(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_utf8(Bytes& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<uint8_t>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | ch >> 6));
    out.push_back(static_cast<uint8_t>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xE0 | ch >> 12));
    out.push_back(static_cast<uint8_t>(0x80 | (ch >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (ch & 0x3F)));
  }
}

Bytes psf(bool version2) {
  Bytes out;
  if (version2) {
    for (const uint8_t b : {0x72, 0xB5, 0x4A, 0x86}) out.push_back(b);
    for (const uint32_t field : {0u, 32u, 1u, uint32_t{GLYPHS}, 8u, 8u, 8u}) put_le(out, field, 4);
  } else {
    for (const uint8_t b : {0x36, 0x04, 0x03, 0x08}) out.push_back(b);  // 512 glyphs, a table, 8 rows
  }
  for (int glyph = 0; glyph < GLYPHS; ++glyph) out.insert(out.end(), 8, glyph_byte(glyph));
  for (int glyph = 0; glyph < GLYPHS; ++glyph) {
    for (const auto& [g, entries] : TABLE) {
      if (g != glyph) continue;
      for (const char32_t ch : entries) {
        if (version2) {
          ch == SEQUENCE ? out.push_back(0xFE) : put_utf8(out, ch);
        } else {
          put_le(out, ch == SEQUENCE ? 0xFFFE : ch, 2);
        }
      }
    }
    version2 ? out.push_back(0xFF) : put_le(out, 0xFFFF, 2);
  }
  return out;
}

Bytes gzip(const Bytes& in) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, in.size()) + 32);
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Two gzip members, as gzip writes files appended to one another: the last one's size, which
// the reader takes for the whole font's, is a few bytes.
Bytes gzip_in_two(const Bytes& in) {
  Bytes out = gzip(Bytes(in.begin(), in.end() - 10));
  const Bytes last = gzip(Bytes(in.end() - 10, in.end()));
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

std::string write(const test::TempDir& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream(dir.file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return dir.file(name);
}

std::array<uint8_t, 8> rows_of(int glyph) {
  std::array<uint8_t, 8> rows;
  rows.fill(glyph_byte(glyph));
  return rows;
}

TEST(CharacterGenerator, EachCharacterGetsTheFirstGlyphTheTableGivesItInEveryForm) {
  const test::TempDir dir;
  struct Form {
    const char* name;
    Bytes bytes;
  };
  const Form forms[] = {
      {"psf2", psf(true)},  {"psf2.gz", gzip(psf(true))},  {"psf2-in-two.gz", gzip_in_two(psf(true))},
      {"psf1", psf(false)}, {"psf1.gz", gzip(psf(false))},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const pc::CharacterGenerator font = pc::load_character_generator(write(dir, form.name, form.bytes));
    EXPECT_EQ(font.path, dir.file(form.name));
    EXPECT_EQ(font.glyphs['A'], rows_of(10)) << "the first of two";
    EXPECT_EQ(font.glyphs['C'], rows_of(11));
    EXPECT_EQ(font.glyphs['D'], rows_of(12));
    EXPECT_EQ(font.glyphs['B'], (std::array<uint8_t, 8>{})) << "named only inside a sequence";
    EXPECT_EQ(font.glyphs[0x10], rows_of(13)) << "the larger triangle stands in";
    EXPECT_EQ(font.glyphs[' '], rows_of(14));
    EXPECT_EQ(font.glyphs[0xFF], rows_of(14)) << "the no-break space shown as a blank";
    EXPECT_NE(std::find(font.missing.begin(), font.missing.end(), 'B'), font.missing.end());
    EXPECT_EQ(std::find(font.missing.begin(), font.missing.end(), ' '), font.missing.end());
  }
}

TEST(CharacterGenerator, AGzippedFontCutShortOrBrokenIsRefusedWithItsName) {
  const test::TempDir dir;
  const Bytes whole = gzip(psf(true));
  Bytes broken = whole;
  broken[broken.size() / 2] ^= 0xFF;
  broken[broken.size() / 2 + 1] ^= 0xFF;
  for (const auto& [name, bytes] :
       {std::pair{"cut.gz", Bytes(whole.begin(), whole.begin() + whole.size() / 2)}, std::pair{"broken.gz", broken}}) {
    const std::string path = write(dir, name, bytes);
    try {
      pc::load_character_generator(path);
      ADD_FAILURE() << name << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

}  // namespace
