// The devices every configured PC has: a drive or hard disk that cannot be opened stops the PC
// before it starts, as an error of the configuration that names the setting.
#include "platform/machine/machine_devices.h"

#include <gtest/gtest.h>

#include "platform/machine/virtual_pc.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

TEST(MachineDevices, ADriveThatCannotBeOpenedIsAConfigurationErrorNamingItsSetting) {
  const test::TempDir dir;
  const std::string missing = dir.file("missing");
  const struct {
    const char* what;
    std::function<void(PcConfig&)> set;
    std::string refusal;
  } cases[] = {
      {"directory",
       [&](PcConfig& c) {
         c.drives[3] = DriveBacking{DriveBacking::Kind::directory, missing};
       },
       "setting 'drive_d': cannot open '" + missing + "': "},
      {"image",
       [&](PcConfig& c) {
         c.drives[0] = DriveBacking{DriveBacking::Kind::image, missing};
       },
       "setting 'drive_a': cannot open '" + missing + "': "},
      {"hard disk",
       [&](PcConfig& c) {
         c.hard_disks[0] = HardDiskBacking{HardDiskBacking::Kind::image, missing};
       },
       "setting 'hard_disk_1': cannot open '" + missing + "': "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PcConfig config;
    c.set(config);
    try {
      VirtualPc pc(config);
      ADD_FAILURE() << "the PC was built";
    } catch (const ConfigError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, c.refusal.size()), c.refusal);
      EXPECT_EQ(message.find(missing, c.refusal.size()), std::string::npos) << "the path once: " << message;
    }
  }
}

}  // namespace
}  // namespace pc
