#include "platform/frontend/rgb_png.h"

#include <zlib.h>

#include <stdexcept>

namespace pc {

namespace {

constexpr char SIGNATURE[] = "\x89PNG\r\n\x1a\n";
constexpr uint8_t BIT_DEPTH = 8;
constexpr uint8_t COLOUR_TYPE_RGB = 2;
constexpr uint8_t FILTER_NONE = 0;

void put_be32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// Length, type, data and the CRC of type and data.
void put_chunk(std::string& out, const char (&type)[5], const std::string& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const size_t typed = out.size();
  out.append(type, 4);
  out += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typed);
  put_be32(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(4 + data.size()))));
}

// Each row behind its filter byte, through one deflate stream.
std::string deflated_rows(int width, int height, const std::vector<uint32_t>& pixels) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("zlib cannot deflate");
  std::string out;
  std::string row(1 + static_cast<size_t>(width) * 3, '\0');
  char chunk[1 << 16];
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    if (!last) {
      row[0] = static_cast<char>(FILTER_NONE);
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        row[1 + static_cast<size_t>(x) * 3] = static_cast<char>(p >> 16);
        row[2 + static_cast<size_t>(x) * 3] = static_cast<char>(p >> 8);
        row[3 + static_cast<size_t>(x) * 3] = static_cast<char>(p);
      }
      z.next_in = reinterpret_cast<Bytef*>(row.data());
      z.avail_in = static_cast<uInt>(row.size());
    }
    int status = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) {
        deflateEnd(&z);
        throw std::runtime_error("zlib cannot deflate");
      }
      out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string encode_rgb_png(int width, int height, const std::vector<uint32_t>& pixels) {
  std::string header;
  put_be32(header, static_cast<uint32_t>(width));
  put_be32(header, static_cast<uint32_t>(height));
  // 8 bits a sample, RGB, deflate, no filter method but the standard one, not interlaced.
  for (const uint8_t b : {BIT_DEPTH, COLOUR_TYPE_RGB, uint8_t{0}, uint8_t{0}, uint8_t{0}})
    header.push_back(static_cast<char>(b));
  std::string png(SIGNATURE, sizeof SIGNATURE - 1);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", deflated_rows(width, height, pixels));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace pc
