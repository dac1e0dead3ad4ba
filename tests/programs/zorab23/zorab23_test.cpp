// ZORAB23 on the virtual PC: drive C: a directory of the test's own, drive A: a diskette image
// that mkfs.fat made and mtools reads back. The clock moves one second at every reading, so every
// timed operation takes 1.00 s.
#include "zorab23.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/random.h"
#include "platform/machine/virtual_pc.h"
#include "platform/storage/fat/fat_file_system.h"
#include "platform/storage/sectors/image_sectors.h"
#include "record_orders.h"
#include "tests/support/disk_images.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace {

using kw_test::row_showing;
using kw_test::screen_row;

constexpr const char* LABELS[] = {"\t1. Sequential File Creation:", "\t2. Sequential File Writing:",
                                  "\t3. Sequential File Reading:", "\t4. Random File Write:", "\t5. Random File Read:"};
constexpr const char* ONE_SECOND = "    1.00 sec";
constexpr const char* SPACE = "      Space!";
constexpr const char* BLANK = "            ";

// A result row: the label, then the 512-byte column's field at 44 and the 4K column's at 60.
std::string result_row(const char* label, const std::string& first, const std::string& second) {
  std::string row = screen_row(label);
  row.replace(44, first.size(), first);
  row.replace(60, second.size(), second);
  return row;
}

struct DirectoryDrive {
  test::TempDir c_drive;
  pc::PcConfig config() const {
    pc::PcConfig c;
    c.drives[pc::DRIVE_C] = pc::DriveBacking{pc::DriveBacking::Kind::directory, c_drive.path().string(), false};
    return c;
  }
  bool c_drive_empty() const { return std::filesystem::is_empty(c_drive.path()); }
};

int run(pc::VirtualPc& vpc, const std::function<void(pc::Pc&)>& before = {}) {
  return vpc.run(
      [&](pc::Pc& pc, const pc::Arguments& args) {
        if (before) before(pc);
        return zorab23::run(pc, args);
      },
      {"ZORAB23"});
}

TEST(Zorab23, OnePassTimesEachOperationOnceAndLeavesNoFile) {
  DirectoryDrive c;
  pc::VirtualPc vpc(c.config());
  vpc.clock().set_step_per_reading_us(1'000'000);
  // Below 'A' ('#', '9') no key is a drive letter; from 'A' on DOS's parse takes the key for a
  // drive's code, so Q and the keys past Z ('[', '\\', '~', 7Fh, 80h) name no drive; c is C:.
  vpc.keys().type(
      "#9q[\\~\x7f"
      "\x80"
      "c1");
  ASSERT_EQ(run(vpc), zorab23::EXIT_DONE);
  const int r = row_showing(vpc, result_row(LABELS[0], ONE_SECOND, ONE_SECOND));
  EXPECT_GE(row_showing(vpc, "\t\tEnter disk drive to test:    C:"), 0);
  EXPECT_GE(row_showing(vpc, "\t\tNumber of repetitions (1-9): 1"), 0);
  ASSERT_GT(r, 0);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(vpc.row(r + j), result_row(LABELS[j], ONE_SECOND, ONE_SECOND)) << j;
  EXPECT_EQ(vpc.cursor().row, r + 4);
  EXPECT_EQ(vpc.cursor().col, 72);
  EXPECT_TRUE(c.c_drive_empty());
}

TEST(Zorab23, ThreePassesShowThePassLineThenTheAverageAndPrintTheScreenEachTime) {
  DirectoryDrive c;
  pc::VirtualPc vpc(c.config());
  vpc.clock().set_step_per_reading_us(1'000'000);
  vpc.keys().type("C3y");
  ASSERT_EQ(run(vpc), zorab23::EXIT_DONE);
  const int r = row_showing(vpc, "\t\t\tNo. Records:\t     512 records      64 records") + 2;
  ASSERT_GT(r, 2);
  std::string pass_row = vpc.row(r - 7);
  EXPECT_EQ(pass_row.substr(56, 20), "Average of 3 passes ");
  for (int j = 0; j < 5; ++j) EXPECT_EQ(vpc.row(r + j), result_row(LABELS[j], ONE_SECOND, ONE_SECOND)) << j;
  // Three passes and the average: four pictures of the screen on the printer, each of 25 rows.
  const std::vector<uint8_t>& printed = vpc.printer().bytes();
  const std::string text(printed.begin(), printed.end());
  size_t pictures = 0;
  for (size_t at = text.find("Pass 1 of 3"); at != std::string::npos; at = text.find("Pass", at + 1)) ++pictures;
  EXPECT_EQ(pictures, 3u);
  EXPECT_NE(text.find("Average of 3 passes"), std::string::npos);
  EXPECT_TRUE(c.c_drive_empty());
}

TEST(Zorab23, ADriveWithTooLittleSpaceShowsSpaceAndBlanksInEveryPassAndTheAverage) {
  test::FatImage a("360");
  a.mtools_write("::FILLER", test::pattern(150 * 1024, 7));  // leaves about 200K free
  pc::PcConfig config;
  config.drives[0] = pc::DriveBacking{pc::DriveBacking::Kind::image, a.image().string(), false};
  pc::VirtualPc vpc(config);
  vpc.keys().type("A2n");
  ASSERT_EQ(run(vpc), zorab23::EXIT_DONE);
  const int r = row_showing(vpc, result_row(LABELS[0], SPACE, SPACE));
  ASSERT_GT(r, 0);
  for (int j = 1; j < 5; ++j) EXPECT_EQ(vpc.row(r + j), result_row(LABELS[j], BLANK, BLANK)) << j;
  EXPECT_EQ(vpc.row(r - 7).substr(56, 20), "Average of 2 passes ");
  EXPECT_EQ(a.fsck_problems(), "");
}

// A diskette whose write-protect tab closes once the scratch file's entry is made: the first data
// written makes a critical error, the program's handler says terminate, and the file stays.
class ProtectedOnceDataIsWritten : public pc::SectorDevice {
 public:
  ProtectedOnceDataIsWritten(std::unique_ptr<pc::SectorDevice> disk, uint32_t first_data_sector)
      : disk_(std::move(disk)), first_data_sector_(first_data_sector) {}
  uint32_t sector_bytes() const override { return disk_->sector_bytes(); }
  uint32_t sector_count() const override { return disk_->sector_count(); }
  bool read_only() const override { return false; }
  pc::SectorResult read(uint32_t first, std::span<uint8_t> out) override { return disk_->read(first, out); }
  pc::SectorResult write(uint32_t first, std::span<const uint8_t> in) override {
    if (first >= first_data_sector_) protected_ = true;
    return protected_ ? pc::SectorResult::write_protected : disk_->write(first, in);
  }

 private:
  std::unique_ptr<pc::SectorDevice> disk_;
  uint32_t first_data_sector_;
  bool protected_ = false;
};

TEST(Zorab23, AWriteProtectedDisketteEndsTheTestNamingTheFileItLeaves) {
  test::FatImage a("360");
  pc::VirtualPc vpc;
  vpc.keys().type("A1");
  std::string error;
  auto image = pc::ImageSectors::open(a.image().string(), false, error);
  ASSERT_TRUE(image) << error;
  auto diskette =
      pc::FatFileSystem::mount(std::make_unique<ProtectedOnceDataIsWritten>(std::move(image), 12), {}, error);
  ASSERT_TRUE(diskette) << error;
  vpc.pc().insert_drive(0, std::move(diskette));
  ASSERT_EQ(run(vpc), zorab23::EXIT_DONE);
  const std::string start = "        CRITICAL ERROR: CANNOT CONTINUE -- DELETE A:\\KW";
  int found = -1;
  for (int row = 0; row < 25; ++row) {
    if (vpc.row(row).rfind(start, 0) == 0) found = row;
  }
  ASSERT_GE(found, 0);
  EXPECT_EQ(vpc.row(found).substr(start.size() + 6, 11), " FROM DISK ");
  const std::string name = vpc.row(found).substr(start.size() - 2, 8);  // KWnnnnnn
  const std::string listing = a.mtools("mdir", "-b ::").output;
  EXPECT_NE(listing.find(name), std::string::npos) << listing;
}

TEST(Zorab23, ABreakDuringThePassesDeletesTheFileAndEnds) {
  DirectoryDrive c;
  pc::VirtualPc vpc(c.config());
  vpc.keys().type("C1");
  vpc.keys().press(pc::BREAK_KEY);
  ASSERT_EQ(run(vpc), zorab23::EXIT_DONE);
  const int r = row_showing(vpc, "\t\t\t            \t     -----------      ----------") + 1;
  ASSERT_GT(r, 1);
  EXPECT_EQ(vpc.cursor().row, r + 4);
  EXPECT_EQ(vpc.cursor().col, 72);
  EXPECT_TRUE(c.c_drive_empty());
}

// The six X's come from the clock's seconds × 256 + hundredths: 12.34 s gives 3106. A file of
// that name already there makes the first digit a letter.
TEST(Zorab23, TheScratchNameComesFromTheClockAndAvoidsAFileThatExists) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "KW003106 exists" : "KW003106 free");
    DirectoryDrive c;
    if (taken) test::write_bytes(c.c_drive.path() / "KW003106", {1, 2, 3});
    pc::VirtualPc vpc(c.config());
    vpc.clock().set({1989, 6, 14}, {10, 0, 12, 34});
    vpc.keys().type("C1");
    std::vector<std::string> created;
    const auto record_creates = [&](pc::Pc& pc) {
      const pc::FarPtr handler = pc.program_handler([&pc, &created](pc::Regs& r) {
        if (r.ah() == 0x3C) created.push_back(pc.memory().read_string({r.ds, r.dx}));
        pc.service_interrupt(0x21, r);
      });
      pc.memory().write_far(4 * 0x21, handler);
    };
    ASSERT_EQ(run(vpc, record_creates), zorab23::EXIT_DONE);
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.front(), taken ? "C:\\KWa03106" : "C:\\KW003106");
    EXPECT_EQ(std::filesystem::exists(c.c_drive.path() / "KW003106"), taken);
  }
}

// The record orders as the generator (seed 1) draws them: ORDER_512 begins with the first 47
// draws modulo 512 and holds 316 different records, none below 4, 212 six times, 153 and 467
// five times; ORDER_64 is each record once, in the order of first appearance modulo 64.
TEST(Zorab23RecordOrders, AreTheGeneratorsDrawsAsStored) {
  kw::RandomGenerator random;
  std::vector<uint16_t> draws;
  for (int k = 0; k < 5000; ++k) draws.push_back(random.draw());
  for (int k = 0; k < 47; ++k) EXPECT_EQ(zorab23::ORDER_512[k], draws[k] % 512) << k;
  const std::vector<uint16_t> last(zorab23::ORDER_512.end() - 8, zorab23::ORDER_512.end());
  EXPECT_EQ(last, (std::vector<uint16_t>{202, 367, 213, 207, 467, 417, 149, 462}));
  std::map<uint16_t, int> times;
  for (const uint16_t r : zorab23::ORDER_512) ++times[r];
  EXPECT_EQ(times.size(), 316u);
  EXPECT_EQ(times.begin()->first, 4);
  EXPECT_EQ(times.rbegin()->first < 512, true);
  EXPECT_EQ(times[212], 6);
  EXPECT_EQ(times[153], 5);
  EXPECT_EQ(times[467], 5);
  std::vector<uint16_t> first_seen;
  for (const uint16_t d : draws) {
    if (std::find(first_seen.begin(), first_seen.end(), d % 64) == first_seen.end()) first_seen.push_back(d % 64);
  }
  EXPECT_EQ(std::vector<uint16_t>(zorab23::ORDER_64.begin(), zorab23::ORDER_64.end()), first_seen);
}

}  // namespace
