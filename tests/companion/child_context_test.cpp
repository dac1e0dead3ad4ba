// The child context is outside input: a child program checks it against its parent's memory
// before anything runs, and refuses a forged one with a clear error.
#include "platform/exec/child_context.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/dos/dos_memory.h"
#include "platform/virtual/virtual_pc.h"

namespace {

struct Forgery {
  const char* what;
  std::function<void(pc::ChildContext&)> context;
  std::function<void(pc::Memory&, const pc::ChildContext&)> memory;
  const char* refusal;  // part of the error; nullptr: accepted
};

uint32_t mcb_of(uint16_t segment) { return pc::Memory::linear(static_cast<uint16_t>(segment - 1), 0); }

void no_change(pc::ChildContext&) {}
void untouched(pc::Memory&, const pc::ChildContext&) {}

TEST(ChildContext, AContextThatTheParentsDosDidNotMakeIsRefused) {
  const Forgery cases[] = {
      {"as the parent made it", no_change, untouched, nullptr},
      {"program segment in the BIOS", [](auto& c) { c.image.psp = 0xF000; }, untouched, "F000 is not a memory block"},
      {"program segment 0", [](auto& c) { c.image.psp = 0; }, untouched, "0000 is not a memory block"},
      {"program segment inside the block", [](auto& c) { c.image.psp += 1; }, untouched, "is not a memory block"},
      {"the environment as the program", [](auto& c) { c.image.psp = c.image.environment; }, untouched,
       "is not owned by program"},
      {"the parent as the program", [](auto& c) { c.image.psp = c.parent_psp; }, untouched, "does not name the parent"},
      {"environment elsewhere", [](auto& c) { c.image.environment = 0x9000; }, untouched,
       "does not name the environment"},
      {"data segment over the PSP", [](auto& c) { c.image.data_segment = c.image.psp; }, untouched, "data segment"},
      {"data segment past the block", [](auto& c) { c.image.data_segment += 1; }, untouched, "data segment"},
      {"data segment in video memory", [](auto& c) { c.image.data_segment = 0xB800; }, untouched, "data segment"},
      {"odd stack", [](auto& c) { c.image.stack_top = 0xFFFF; }, untouched, "stack top FFFF is odd"},
      {"another parent", [](auto& c) { c.parent_psp = 0x0200; }, untouched, "does not name the parent"},
      {"no chain", no_change, [](pc::Memory& m, auto&) { m.write16(0x05F0, 0); }, "no chain"},
      {"the last block goes on", no_change,
       [](pc::Memory& m, auto&) {
         for (uint16_t mcb = pc::DosMemory(m).first_mcb();;
              mcb = static_cast<uint16_t>(mcb + 1 + m.read16(mcb * 16u + 3))) {
           if (m.read8(mcb * 16u) == 'Z') return m.write8(mcb * 16u, 'M');
         }
       },
       "past conventional memory"},
      {"a block that wraps", no_change,
       [](pc::Memory& m, const auto& c) {
         m.write8(mcb_of(c.image.environment), 'M');
         m.write16(mcb_of(c.image.environment) + 3, 0xFFFF);
       },
       "past conventional memory"},
      {"a broken block", no_change, [](pc::Memory& m, const auto& c) { m.write8(mcb_of(c.image.psp), 'X'); }, "broken"},
      {"no PSP in the program segment", no_change,
       [](pc::Memory& m, const auto& c) { m.write8(pc::Memory::linear(c.image.psp, 0), 0xC3); }, "holds no PSP"},
      {"an environment of no one", no_change,
       [](pc::Memory& m, const auto& c) { m.write16(mcb_of(c.image.environment) + 1, 0); }, "the environment"},
      {"its own parent", [](auto& c) { c.parent_psp = c.image.psp; },
       [](pc::Memory& m, const auto& c) { m.write16(pc::Memory::linear(c.image.psp, pc::PSP_PARENT), c.image.psp); },
       "its own parent"},
      {"a parent in the BIOS", [](auto& c) { c.parent_psp = 0xF000; },
       [](pc::Memory& m, const auto& c) { m.write16(pc::Memory::linear(c.image.psp, pc::PSP_PARENT), 0xF000); },
       "parent's program segment F000 is not a memory block"},
  };
  for (const Forgery& f : cases) {
    SCOPED_TRACE(f.what);
    pc::VirtualPc vpc;
    vpc.run(
        [&](pc::Pc& pc, const pc::Arguments&) {
          pc::ChildContext child;
          child.memory_fd = pc.memory().fd();
          child.parent_psp = pc.psp_segment();
          child.image = pc::dos_create_program(pc, {"CHILD.EXE"}, {"PATH=C:\\"});
          // The forged memory goes back afterwards, for DOS's own walk of the chain at the end.
          std::vector<uint8_t> conventional(pc::Memory::linear(pc::Pc::CONVENTIONAL_END, 0));
          pc.memory().read_bytes(0, conventional);
          f.memory(pc.memory(), child);
          f.context(child);
          if (f.refusal == nullptr) {
            EXPECT_NO_THROW(pc::check_child_program(pc.memory(), child));
          } else {
            try {
              pc::check_child_program(pc.memory(), child);
              ADD_FAILURE() << "accepted";
            } catch (const pc::ChildContextError& e) {
              EXPECT_NE(std::string(e.what()).find(f.refusal), std::string::npos) << e.what();
            }
          }
          pc.memory().write_bytes(0, conventional);
          return 0;
        },
        {"PARENT.EXE"});
  }
}

// The memory file named in the variable must be a shared memory file of the PC's size.
TEST(ChildContext, AMemoryFileThatIsNotAPcsIsRefused) {
  const int wrong_size = memfd_create("kw-test-small", MFD_CLOEXEC);
  ASSERT_EQ(ftruncate(wrong_size, 4096), 0);
  char disk_name[] = "/tmp/kw-child-context-XXXXXX";
  const int on_disk = mkstemp(disk_name);
  ASSERT_GE(on_disk, 0);
  unlink(disk_name);
  ASSERT_EQ(ftruncate(on_disk, pc::Memory::SIZE), 0);
  const int pipe_fds[2] = {-1, -1};
  ASSERT_EQ(pipe(const_cast<int*>(pipe_fds)), 0);
  for (const int fd : {wrong_size, on_disk, pipe_fds[0], 999}) {
    SCOPED_TRACE(fd);
    pc::ChildContext child;
    child.memory_fd = fd;
    setenv(pc::CHILD_CONTEXT_VARIABLE, pc::child_context_text(child).c_str(), 1);
    EXPECT_THROW(pc::child_context_from_environment(), pc::ChildContextError);
  }
  unsetenv(pc::CHILD_CONTEXT_VARIABLE);
  for (const int fd : {wrong_size, on_disk, pipe_fds[0], pipe_fds[1]}) close(fd);
}

}  // namespace
