#include "common/result_line.h"

#include <cstdio>

#include "common/console.h"
#include "platform/pc.h"
#include "common/stopwatch.h"

namespace kw {

namespace {

constexpr size_t INDEX_FIELD_WIDTH = 7;

std::string right_aligned(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string with_tenths(int32_t tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%1d", tenths / 10, tenths % 10);
  return text;
}

}  // namespace

SpeedIndex speed_index(uint16_t reference, uint16_t measured) {
  const int32_t scaled = int32_t{reference} * 10;
  if (measured == 0) return {round_div(scaled, 1), reference != 0};
  return {round_div(scaled, int32_t{measured}), false};
}

std::string time_field(uint16_t measured) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d.%02d", measured / 100, measured % 100);
  return text;
}

std::string index_field(SpeedIndex index) {
  if (!index.lower_bound) return right_aligned(with_tenths(index.tenths), INDEX_FIELD_WIDTH);
  std::string bound = ">" + with_tenths(index.tenths);
  if (bound.size() > INDEX_FIELD_WIDTH) bound = ">" + std::to_string(index.tenths / 10);
  return right_aligned(bound, INDEX_FIELD_WIDTH);
}

std::string result_line(const ResultFormat& format, uint16_t pc_reference, uint16_t at_reference, uint16_t measured,
                        bool modelled_machine) {
  if (measured == ELAPSED_OVERFLOW) return std::string(OVERFLOW_LINE);
  if (measured == ELAPSED_NOT_MODELLED && modelled_machine) return std::string(NOT_MODELLED_LINE);
  const SpeedIndex pc_index = speed_index(pc_reference, measured);
  const SpeedIndex at_index = speed_index(at_reference, measured);
  std::string line = time_field(measured);
  line += format.after_time;
  if (pc_index.tenths == 0 && !format.pc_index_zero.empty()) {
    line += format.pc_index_zero;
  } else {
    line += index_field(pc_index);
  }
  line += format.after_pc_index;
  line += index_field(at_index);
  line += '\n';
  return line;
}

void print_result_headers(pc::Pc& pc, const ResultFormat& format) {
  for (const std::string_view header : format.headers) dos_write(pc, header);
}

void print_result(pc::Pc& pc, const ResultFormat& format, uint16_t pc_reference, uint16_t at_reference,
                  uint16_t measured) {
  dos_write(pc, result_line(format, pc_reference, at_reference, measured, pc.clock().models_time()));
}

}  // namespace kw
