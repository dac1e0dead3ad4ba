#include "platform/storage/sectors/stride_sectors.h"

namespace pc {

StrideSectors::StrideSectors(std::unique_ptr<SectorDevice> device) : device_(std::move(device)) {
  const uint64_t total = device_->total_sectors();
  stride_ = total <= MAX_SECTORS ? 1 : (total + MAX_SECTORS - 1) / MAX_SECTORS;
  // The sectors n with n × stride inside the device: at most 65,535 by the choice of stride.
  count_ = static_cast<uint32_t>((total + stride_ - 1) / stride_);
}

SectorResult StrideSectors::read(uint32_t first, std::span<uint8_t> out) {
  const uint32_t bytes = sector_bytes();
  if (!sectors_within(first, out.size(), bytes, count_)) return SectorResult::sector_not_found;
  if (stride_ == 1) return device_->read_at(first, out);
  // Neighbours in the view lie a stride apart on the device: one transfer each.
  for (size_t done = 0; done < out.size(); done += bytes, ++first) {
    const SectorResult r = device_->read_at(first * stride_, out.subspan(done, bytes));
    if (r != SectorResult::ok) return r;
  }
  return SectorResult::ok;
}

}  // namespace pc
