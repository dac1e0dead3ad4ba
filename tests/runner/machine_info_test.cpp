// The processor a run's machine is recorded with, from /proc/cpuinfo as x86 and arm64 kernels
// write it, and the record of the conditions a run is measured in.
#include "runner/machine_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "runner/run_record.h"
#include "tests/support/temp_dir.h"

namespace {

// The x86 text has both "model" and "model name", and only the longer field may supply the answer.
// The arm64 text has neither, so its two codes are given in brackets after the architecture.
TEST(MachineInfo, TheProcessorIsItsModelNameElseTheArchitectureWithItsImplementerAndPart) {
  const struct {
    const char* cpuinfo;
    const char* architecture;
    const char* model;
  } cases[] = {
      {"processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel\t\t: 1\nmodel name\t: AMD EPYC 9R14 96-Core Processor\n"
       "cpu MHz\t\t: 2600.000\n",
       "x86_64", "AMD EPYC 9R14 96-Core Processor"},
      {"processor\t: 0\nBogoMIPS\t: 243.75\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32\n"
       "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x3\nCPU part\t: 0xd0c\nCPU revision\t: 1\n\n"
       "processor\t: 1\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n",
       "aarch64", "aarch64 (implementer 0x41, part 0xd0c)"},
      {"processor\t: 0\nBogoMIPS\t: 50.00\n", "aarch64", "aarch64"},
      {"", "riscv64", "riscv64"},
  };
  // Both processors in the arm64 text carry the codes, yet they are expected once. With no codes,
  // or no text at all, the architecture stands alone.
  for (const auto& c : cases) {
    EXPECT_EQ(runner::processor_model(c.cpuinfo, c.architecture), c.model) << c.architecture;
  }
}

}  // namespace

namespace {

// One device mounted at several places, as bind mounts and a container's files are: the mount
// that holds the path gives the options, not the last mount of the device.
TEST(RunRecord, TheFileSystemUnderTheDriveFromMountinfo) {
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
      "30 22 0:26 / /tmp rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=100k\n"
      "31 22 8:1 /home /mnt/home ro,noatime shared:7 master:2 - ext4 /dev/sda1 rw\n"
      "32 22 8:1 /srv /mnt/home\\040two rw,noexec - ext4 /dev/sda1 rw\n"
      "33 22 8:1 /etc/hosts /etc/hosts ro,nosuid - ext4 /dev/sda1 rw\n"
      "34 31 8:1 /home /mnt/home rw,sync - ext4 /dev/sda1 rw\n";
  const struct {
    const char* path;
    unsigned major, minor;
    std::optional<std::string> found;
  } cases[] = {
      {"/tmp/lab", 0, 26, "tmpfs tmpfs rw,nosuid,nodev"},
      {"/srv/lab", 8, 1, "ext4 /dev/sda1 rw,relatime"},  // under /, whatever is mounted after
      {"/mnt/homework", 8, 1, "ext4 /dev/sda1 rw,relatime"},
      {"/mnt/home/lab", 8, 1, "ext4 /dev/sda1 rw,sync"},  // with optional fields; the top of two
      {"/mnt/home two/lab", 8, 1, "ext4 /dev/sda1 rw,noexec"},
      {"/tmp/lab", 9, 9, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(runner::file_system_of(mountinfo, c.path, c.major, c.minor), c.found) << c.path;
}

TEST(RunRecord, TheEngineAndMachineTheProgramsWillUseNeverAuto) {
  test::TempDir dir;
  const struct {
    std::vector<std::pair<const char*, const char*>> environment;
    const char* engine;  // its first word
    const char* machine;
    const char* figures;
  } cases[] = {
      {{{"KESTRELWICK_PC_MACHINE", "at-8"}}, "interpreter", "at-8 (8 MHz AT, modelled)", runner::FIGURES_MODELLED},
      {{{"KESTRELWICK_PC_PROCESSOR", "80286"}}, "interpreter", "host", runner::FIGURES_HOST},
      {{{"KESTRELWICK_PC_ENGINE", "interpreter"}}, "interpreter", "host", runner::FIGURES_HOST},
  };
  for (const auto& c : cases) {
    for (const auto& [name, value] : c.environment) setenv(name, value, 1);
    const auto record = runner::this_run_record(dir.path().string(), 'C', std::getenv);
    for (const auto& [name, value] : c.environment) unsetenv(name);
    runner::Run run;
    run.record = record;
    const std::string engine = runner::record_value(run, "engine");
    EXPECT_EQ(engine.substr(0, engine.find(' ')), c.engine);
    EXPECT_EQ(runner::record_value(run, "machine"), c.machine);
    EXPECT_EQ(runner::record_value(run, runner::FIGURES), c.figures);
    EXPECT_NE(runner::record_value(run, "settings").find(c.environment[0].second), std::string::npos);
    for (const char* name : {"logical processors", "governor", "virtualisation", "tested drive", "file system",
                             "device", "compiler", "build type"})
      EXPECT_FALSE(runner::record_value(run, name).empty()) << name;
  }
  // Without settings the engine is the one that works here, named; the tested drive is the one
  // the disk tests are given, with what stands behind it.
  runner::Run run;
  setenv("KESTRELWICK_PC_DRIVE_D", "dir:/", 1);
  run.record = runner::this_run_record(dir.path().string(), 'D', std::getenv);
  unsetenv("KESTRELWICK_PC_DRIVE_D");
  EXPECT_NE(runner::record_value(run, "engine"), "auto");
  EXPECT_EQ(runner::record_value(run, "tested drive"), "D: directory /");
  run.record = runner::this_run_record(dir.path().string(), 'C', std::getenv);
  EXPECT_EQ(runner::record_value(run, "tested drive"), "C: directory " + dir.path().string());
}

}  // namespace
