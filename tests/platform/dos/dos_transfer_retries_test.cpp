// A read or a write of an open file that meets a critical error goes to the program's INT 24h
// handler, and DOS does as it answers: retry makes the transfer again, ignore goes on as if it
// had worked, fail gives error 83; a handler that retries for ever is answered "fail" after
// MAX_CRITICAL_RETRIES retries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_critical_error.h"
#include "platform/dos/dos_errors.h"
#include "platform/machine/virtual_pc.h"
#include "platform/storage/fat/fat_file_system.h"
#include "platform/storage/sectors/image_sectors.h"
#include "tests/platform/dos/dos_call.h"
#include "tests/support/disk_images.h"

namespace pc {
namespace {

constexpr uint32_t FIRST_DATA_SECTOR = 12;  // of a 360K diskette: after the boot sector, two FATs and the root
constexpr FarPtr BUFFER{0x5000, 0x0000};    // free conventional memory for the transfers

// A diskette whose data sectors fail the next `failures` transfers, then work again.
class FailingDataSectors : public SectorDevice {
 public:
  FailingDataSectors(std::unique_ptr<SectorDevice> disk, int failures) : disk_(std::move(disk)), failures_(failures) {}
  uint32_t sector_bytes() const override { return disk_->sector_bytes(); }
  uint32_t sector_count() const override { return disk_->sector_count(); }
  bool read_only() const override { return false; }
  SectorResult read(uint32_t first, std::span<uint8_t> out) override {
    return fails(first) ? SectorResult::io_error : disk_->read(first, out);
  }
  SectorResult write(uint32_t first, std::span<const uint8_t> in) override {
    return fails(first) ? SectorResult::io_error : disk_->write(first, in);
  }

 private:
  bool fails(uint32_t first) { return first >= FIRST_DATA_SECTOR && failures_-- > 0; }
  std::unique_ptr<SectorDevice> disk_;
  int failures_;
};

TEST(DosTransferRetries, TheHandlersAnswerDecidesTheTransfer) {
  const struct {
    const char* what;
    uint8_t function;  // 3Fh read, 40h write
    int failures;
    CriticalAction answer;
    int calls;       // of the handler
    uint16_t error;  // 0: the transfer is done
  } cases[] = {
      {"a read retried until the disk works", 0x3F, 2, CriticalAction::retry, 2, 0},
      {"a write retried until the disk works", 0x40, 2, CriticalAction::retry, 2, 0},
      {"a read retried for ever", 0x3F, 1000, CriticalAction::retry, MAX_CRITICAL_RETRIES + 1,
       dos_error::FAIL_ON_CRITICAL_ERROR},
      {"a write retried for ever", 0x40, 1000, CriticalAction::retry, MAX_CRITICAL_RETRIES + 1,
       dos_error::FAIL_ON_CRITICAL_ERROR},
      {"a read failed", 0x3F, 1, CriticalAction::fail, 1, dos_error::FAIL_ON_CRITICAL_ERROR},
      {"a write ignored", 0x40, 1, CriticalAction::ignore, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::FatImage image("360");
    image.mtools_write("DATA.BIN", test::pattern(2048, 3));
    std::string error;
    auto disk = ImageSectors::open(image.image().string(), false, error);
    ASSERT_TRUE(disk) << error;
    auto diskette = FatFileSystem::mount(std::make_unique<FailingDataSectors>(std::move(disk), c.failures), {}, error);
    ASSERT_TRUE(diskette) << error;
    VirtualPc vpc;
    vpc.pc().insert_drive(0, std::move(diskette));
    vpc.run(
        [&](Pc& pc, const Arguments&) {
          int calls = 0;
          bool writing = false;
          pc.memory().write_far(4u * 0x24, pc.program_handler([&](Regs& r) {
            ++calls;
            writing = (r.ah() & 0x01) != 0;
            r.set_al(static_cast<uint8_t>(c.answer));
          }));
          const Regs opened = test::dos_call_with_name(pc, 0x3D, 2, "A:\\DATA.BIN");
          EXPECT_FALSE(opened.carry());
          Regs r = pc.program_regs();
          r.set_ah(c.function);
          r.bx = opened.ax;
          r.cx = 512;
          r.ds = BUFFER.segment;
          r.dx = BUFFER.offset;
          pc.interrupt(0x21, r);
          EXPECT_EQ(calls, c.calls);
          EXPECT_EQ(writing, c.function == 0x40);
          EXPECT_EQ(r.carry(), c.error != 0);
          if (c.error != 0) {
            EXPECT_EQ(r.ax, c.error);
          } else if (c.answer == CriticalAction::retry) {
            EXPECT_EQ(r.ax, 512);  // all of it, once the disk worked
          }
          return 0;
        },
        {"TEST"});
  }
}

}  // namespace
}  // namespace pc
