// The PC's memory is all there before any timed work: no page of it waits for a first touch,
// which on the host is a fault that allocates and clears the page inside whatever work touched it.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace pc {
namespace {

TEST(Memory, EveryPageIsResidentOnceTheMemoryIsMadeResident) {
  Memory memory;
  memory.make_resident();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((Memory::SIZE + page - 1) / page);
  ASSERT_EQ(mincore(memory.base(), Memory::SIZE, resident.data()), 0);
  for (size_t i = 0; i < resident.size(); ++i) EXPECT_TRUE(resident[i] & 1) << "page " << i << " of the PC's memory";
}

}  // namespace
}  // namespace pc
