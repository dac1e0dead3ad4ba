// Run in the directory whose disk is to be measured (it is drive C: and hard disk 1, as for the
// programs): build/bin/disk_bench. Each figure is ours beside the bare system calls that do the
// same work, the two alternating sample by sample so that both see the same disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "common/random.h"
#include "file_operations.h"
#include "platform/pc.h"
#include "platform/processor/engines.h"
#include "platform/results/results_channel.h"
#include "program_data.h"
#include "record_orders.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_us(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()))];
}

void report(const char* what, const std::vector<double>& ours, const std::vector<double>& bare) {
  const double m_ours = percentile(ours, 0.5), m_bare = percentile(bare, 0.5);
  std::printf("%-34s ours %9.1f µs (p99 %9.1f)   bare %9.1f µs (p99 %9.1f)   ratio %.3f\n", what, m_ours,
              percentile(ours, 0.99), m_bare, percentile(bare, 0.99), m_ours / m_bare);
}

// What drive C:'s sectors are on the host: the block device under the directory when it can be
// read directly, else the disk's stand-in sector file.
std::string sector_backing(pc::Pc& pc) { return pc.drive(2)->sectors().source(); }

struct BareDisk {
  int fd;
  void* buffer;
  explicit BareDisk(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC)) {
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (posix_memalign(&buffer, 4096, 4096) != 0) std::abort();
  }
  ~BareDisk() {
    close(fd);
    std::free(buffer);
  }
  void read(uint64_t byte_offset, uint32_t bytes) {
    if (pread(fd, buffer, bytes, static_cast<off_t>(byte_offset)) < 0) std::perror("pread");
  }
};

pc::Regs dos_regs(pc::Pc& pc) { return pc.program_regs(); }

void sector_reads(pc::Pc& pc) {
  constexpr int SAMPLES = 2000;
  pc::Regs dpb = dos_regs(pc);
  dpb.set_ah(0x32);
  dpb.set_dl(3);  // C:
  pc.interrupt(0x21, dpb);
  const uint32_t at = pc::Memory::linear(dpb.ds, dpb.bx);
  const uint16_t bytes = pc.memory().read16(at + 2);
  const uint32_t view_sectors =
      ((pc.memory().read16(at + 0x0D) - 1u) << pc.memory().read8(at + 5)) + pc.memory().read16(at + 0x0B);
  const pc::FarPtr buffer{pc.data_segment(), 0x2000};
  pc::Regs first = dos_regs(pc);
  first.set_al(2);
  first.cx = 1;
  first.dx = 0;
  first.ds = buffer.segment;
  first.bx = buffer.offset;
  pc.interrupt(0x25, first);  // makes the drive's sectors ready (the sector file, when there is one)
  BareDisk bare(sector_backing(pc));
  struct stat st {};
  fstat(bare.fd, &st);
  const uint64_t device_sectors = S_ISBLK(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size) / bytes;
  const uint64_t stride = device_sectors > 65535 ? (device_sectors + 65534) / 65535 : 1;
  kw::RandomGenerator random;
  std::vector<double> ours, plain;
  for (int i = 0; i < SAMPLES; ++i) {
    pc::Regs r = dos_regs(pc);
    r.set_al(2);
    r.cx = 1;
    r.dx = static_cast<uint16_t>(random.draw() % view_sectors);
    r.ds = buffer.segment;
    r.bx = buffer.offset;
    ours.push_back(elapsed_us([&] { pc.interrupt(0x25, r); }));
    const uint64_t sector = (random.draw() % view_sectors) * stride;
    plain.push_back(elapsed_us([&] { bare.read(sector * bytes, bytes); }));
  }
  report("INT 25h, one sector", ours, plain);
}

void seeks(pc::Pc& pc) {
  constexpr int SAMPLES = 2000;
  pc::Regs g = dos_regs(pc);
  g.set_ah(0x08);
  g.set_dl(0x80);
  pc.interrupt(0x13, g);
  if (g.carry()) return (void)std::puts("no hard disk 1: no seeks");
  const uint32_t cylinders = ((g.cl() & 0xC0u) << 2 | g.ch()) + 1u;
  BareDisk bare(sector_backing(pc));
  struct stat st {};
  fstat(bare.fd, &st);
  const uint64_t total = static_cast<uint64_t>(st.st_size) / 512;
  kw::RandomGenerator random;
  std::vector<double> ours, plain;
  for (int i = 0; i < SAMPLES; ++i) {
    const uint16_t cylinder = static_cast<uint16_t>(random.draw() % cylinders);
    pc::Regs r = dos_regs(pc);
    r.set_ah(0x0C);
    r.set_al(1);
    r.set_dl(0x80);
    r.set_ch(static_cast<uint8_t>(cylinder));
    r.set_cl(static_cast<uint8_t>(1 | (cylinder >> 8) << 6));
    ours.push_back(elapsed_us([&] { pc.interrupt(0x13, r); }));
    const uint64_t start = uint64_t{random.draw() % cylinders} * total / cylinders;
    plain.push_back(elapsed_us([&] { bare.read(start * 512, 512); }));
  }
  report("INT 13h seek / one uncached read", ours, plain);
}

// The same five operations made bare, call for call as ZORAB23 makes them: the delete before the
// creation, the open and close before the others, then the part its stopwatch times: the open,
// the transfers and the close as DOS's does it (committed to the disk, then out of the host's
// cache). Each returns the time of that part alone.
struct BareFileTest {
  const char* name;
  uint8_t* buffer;  // ZORAB23's own buffer in the PC's memory: both copy to and from one place

  static double since_us(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  static void close_as_dos(int fd, bool changed) {
    if (changed) fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
  double create() {
    unlink(name);
    const Clock::time_point start = Clock::now();
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (int k = 0; k < 512; ++k) (void)!write(fd, buffer, 512);
    close_as_dos(fd, true);
    return since_us(start);
  }
  double transfers(bool writing, bool random) {
    const int flags = (writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
    close_as_dos(open(name, flags), false);
    const Clock::time_point start = Clock::now();
    const int fd = open(name, flags);
    for (int k = 0; k < 512; ++k) {
      if (random) lseek(fd, off_t{zorab23::ORDER_512[k]} * 512, SEEK_SET);
      if (writing) {
        (void)!write(fd, buffer, 512);
      } else {
        (void)!read(fd, buffer, 512);
      }
    }
    close_as_dos(fd, writing);
    return since_us(start);
  }
};

using Operation = uint16_t (*)(pc::Pc&, const zorab23::FileTest&);

// One of ZORAB23's operations, timed by its own stopwatch's span on the host's monotonic clock:
// what the program's figure times and nothing else, not the open and close before it nor the
// reading of the DOS clock. None when the operation failed.
std::optional<double> stopwatch_us(pc::Pc& pc, Operation operation, const zorab23::FileTest& test) {
  if (operation(pc, test) == zorab23::FAILED) return std::nullopt;
  const std::optional<uint64_t> ns = pc.results()->take_span();
  if (!ns) return std::nullopt;
  return static_cast<double>(*ns) / 1000.0;
}

void file_operations(pc::Pc& pc) {
  constexpr size_t SAMPLES = 100;  // a shared host's disk spreads single samples far wider than the difference
  const std::string name = "C:\\KWBENCH0";
  pc.memory().write_bytes(pc::Memory::linear(pc.data_segment(), zorab23::SCRATCH_NAME),
                          {reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1});
  const zorab23::FileTest test{{pc.data_segment(), zorab23::SCRATCH_NAME},
                               512,
                               {pc.data_segment(), zorab23::IO_BUFFER},
                               512,
                               zorab23::ORDER_512};
  // The stopwatch's spans, taken one by one; no line is ever written.
  pc.set_results(std::make_unique<pc::ResultsChannel>("DISKBNCH", open("/dev/null", O_WRONLY | O_CLOEXEC), true));
  // The same file and buffer as ZORAB23's: where a file lies on the disk and where a buffer lies
  // in memory each move a transfer's time by about 1% on this host.
  BareFileTest bare{"KWBENCH0", pc.memory().at(test.io_buffer)};
  const struct {
    const char* what;
    Operation ours;
    std::function<double()> plain;
  } operations[] = {
      {"sequential creation, 512 x 512", zorab23::seq_create, [&] { return bare.create(); }},
      {"sequential writing, 512 x 512", zorab23::seq_write, [&] { return bare.transfers(true, false); }},
      {"sequential reading, 512 x 512", zorab23::seq_read, [&] { return bare.transfers(false, false); }},
      {"random writing, 512 x 512", zorab23::rand_write, [&] { return bare.transfers(true, true); }},
      {"random reading, 512 x 512", zorab23::rand_read, [&] { return bare.transfers(false, true); }},
  };
  for (const auto& op : operations) {
    std::vector<double> ours, plain;
    for (size_t i = 0; i < SAMPLES; ++i) {
      // Which goes first changes from sample to sample: the disk's commit of one must not land on
      // the other's time.
      if (i % 2 == 1) plain.push_back(op.plain());
      const std::optional<double> us = stopwatch_us(pc, op.ours, test);
      if (!us) {
        std::printf("%-34s failed: DOS refused a call or moved fewer bytes\n", op.what);
        break;
      }
      ours.push_back(*us);
      if (i % 2 == 0) plain.push_back(op.plain());
    }
    if (ours.size() == SAMPLES) report(op.what, ours, plain);
  }
  unlink(bare.name);
}

}  // namespace

int main() {
  pc::Pc pc(bench::bench_machine(pc::interpreter_engine()));
  return pc.run(
      [](pc::Pc& p, const pc::Arguments&) {
        sector_reads(p);
        file_operations(p);
        seeks(p);
        return 0;
      },
      {"DISKBNCH"}, {});
}
