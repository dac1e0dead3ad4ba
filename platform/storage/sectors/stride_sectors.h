// A larger device seen as at most 65,535 sectors, the most a 16-bit sector number reaches,
// spread evenly over the whole device: view sector n is the device's sector n × stride, with
// stride = ceil(device sectors / 65,535). Random reads of the view so still reach every part of
// the disk, as they would on a disk of the period's size. A device of 65,535 sectors or fewer is
// shown as it is. The view only reads: nothing is written through it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/storage/sector_device.h"

namespace pc {

class StrideSectors : public SectorDevice {
 public:
  static constexpr uint32_t MAX_SECTORS = 65535;

  explicit StrideSectors(std::unique_ptr<SectorDevice> device);

  SectorDevice& device() { return *device_; }
  uint64_t stride() const { return stride_; }

  uint32_t sector_bytes() const override { return device_->sector_bytes(); }
  uint32_t sector_count() const override { return count_; }
  bool read_only() const override { return true; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override;
  SectorResult write(uint32_t, std::span<const uint8_t>) override { return SectorResult::write_protected; }
  std::string source() const override { return device_->source(); }
  std::string setup_note() const override { return device_->setup_note(); }

 private:
  std::unique_ptr<SectorDevice> device_;
  uint64_t stride_ = 1;
  uint32_t count_ = 0;
};

}  // namespace pc
