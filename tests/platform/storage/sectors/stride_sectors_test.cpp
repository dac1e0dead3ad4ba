// The stride view: a device of any size as at most 65,535 sectors spread over all of it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/storage/sectors/stride_sectors.h"
#include "tests/platform/storage/recording_sectors.h"

namespace pc {
namespace {

using test::RecordingSectors;

struct StrideCase {
  uint64_t device_sectors;
  uint64_t stride;
  uint32_t view_sectors;
};

TEST(StrideSectors, ShowsADeviceAsAtMost65535SectorsAStrideApart) {
  const StrideCase cases[] = {
      {720, 1, 720},                       // a diskette: as it is
      {65535, 1, 65535},                   // the largest shown as it is
      {65536, 2, 32768},                   // one more: every second sector
      {131071, 3, 43691},                  // the last view sector, 131,070, is the device's last but one
      {536870912, 8193, 65529},            // 256 GiB of 512-byte sectors
      {uint64_t{1} << 33, 131075, 65535},  // beyond 32-bit sector numbers
  };
  for (const StrideCase& c : cases) {
    SCOPED_TRACE(c.device_sectors);
    auto device = std::make_unique<RecordingSectors>(c.device_sectors);
    RecordingSectors& recorded = *device;
    StrideSectors view(std::move(device));
    EXPECT_EQ(view.stride(), c.stride);
    ASSERT_EQ(view.sector_count(), c.view_sectors);
    EXPECT_EQ(view.sector_bytes(), 512u);

    std::vector<uint8_t> sector(512);
    for (const uint32_t n : {0u, c.view_sectors / 2, c.view_sectors - 1}) {
      ASSERT_EQ(view.read(n, sector), SectorResult::ok);
      EXPECT_EQ(RecordingSectors::number_in(sector), n * c.stride);
    }
    EXPECT_LT(recorded.reads.back(), c.device_sectors);
    EXPECT_EQ(view.read(c.view_sectors, sector), SectorResult::sector_not_found);
    EXPECT_EQ(recorded.reads.size(), 3u);
  }
}

TEST(StrideSectors, NeighboursInTheViewAreReadAStrideApartInOrder) {
  auto device = std::make_unique<RecordingSectors>(65536 * 4);
  RecordingSectors& recorded = *device;
  StrideSectors view(std::move(device));
  ASSERT_EQ(view.stride(), 5u);
  std::vector<uint8_t> sectors(3 * 512);
  ASSERT_EQ(view.read(10, sectors), SectorResult::ok);
  EXPECT_EQ(recorded.reads, (std::vector<uint64_t>{50, 55, 60}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(RecordingSectors::number_in(std::span(sectors).subspan(i * 512)), 50 + 5 * i);
  }
  // A read running past the view's end, or of a part of a sector, reaches nothing.
  recorded.reads.clear();
  EXPECT_EQ(view.read(view.sector_count() - 1, sectors), SectorResult::sector_not_found);
  EXPECT_EQ(view.read(0, std::span(sectors).first(100)), SectorResult::sector_not_found);
  EXPECT_TRUE(recorded.reads.empty());
}

TEST(StrideSectors, NeverWritesTheDevice) {
  auto device = std::make_unique<RecordingSectors>(720);
  RecordingSectors& recorded = *device;
  StrideSectors view(std::move(device));
  const std::vector<uint8_t> sector(512);
  EXPECT_TRUE(view.read_only());
  EXPECT_EQ(view.write(0, sector), SectorResult::write_protected);
  EXPECT_EQ(recorded.writes, 0);
}

}  // namespace
}  // namespace pc
