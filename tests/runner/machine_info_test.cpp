// The processor a run's machine is recorded with, from /proc/cpuinfo as x86 and arm64 kernels
// write it.
#include "runner/machine_info.h"

#include <gtest/gtest.h>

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
