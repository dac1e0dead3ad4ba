#include "platform/machine/virtual_pc.h"

#include <algorithm>

#include "platform/machine/machine_devices.h"
#include "platform/processor/engines.h"

namespace pc {

namespace {

// Takes the device out of its pointer into the machine and keeps a handle on it for the test.
template <typename Device, typename Slot>
Device* install(Slot& slot, std::unique_ptr<Device> device) {
  Device* kept = device.get();
  slot = std::move(device);
  return kept;
}

// The virtual PC's hard disk when the configuration names none: a 20 MB disk of the AT's time,
// 615 cylinders of 4 heads and 17 sectors, its seeks timed on the virtual clock.
constexpr DiskGeometry VIRTUAL_HARD_DISK{615, 4, 17};

// A directory drive on a disk that cannot be read directly gets a stand-in sector file; a test's
// is never larger than this, so no test writes a file of the host's size.
constexpr uint32_t VIRTUAL_SECTOR_FILE_MIB = 8;

PcConfig with_small_sector_file(PcConfig config) {
  config.sector_file.mib = std::min(config.sector_file.mib, VIRTUAL_SECTOR_FILE_MIB);
  return config;
}

}  // namespace

// What is in the virtual PC: a clock that stands still, scripted keys, a printer that keeps its
// bytes, the interpreter, and the programs of a table run in-process. On a reference machine the
// PC's clock is the machine's, on its processor's cycles, started from the virtual clock, which
// then keeps the time outside the processor.
VirtualPc::VirtualPc(const PcConfig& config, std::optional<Processor> processor)
    : pc_([&] {
        auto clock = std::make_unique<VirtualClock>();
        clock_ = clock.get();
        std::optional<TimedProcessor> reference;
        std::unique_ptr<Clock> pc_clock;
        if (config.machine) {
          const MachineTimeSource outside{[kept = clock_] { return kept->current_us(); }, clock_->current_us()};
          reference = timed_processor(config.machine->processor, reference_timing(*config.machine),
                                      config.coprocessor.value_or(CoprocessorModel::none), outside);
          pc_clock = std::move(reference->clock);
          time_outside_ = std::move(clock);
        } else {
          pc_clock = std::move(clock);
        }
        Machine m =
            configured_devices(with_small_sector_file(config), std::make_unique<Memory>(), std::move(pc_clock), [this] {
              return std::make_unique<VirtualHardDisk>(VIRTUAL_HARD_DISK, *clock_, VirtualHardDisk::SeekTimes{});
            });
        keys_ = install(m.keys, std::make_unique<ScriptKeys>());
        printer_ = install(m.printer, std::make_unique<CapturePrinter>());
        programs_ = install(m.launcher, std::make_unique<ProgramTable>());
        if (processor) {
          m.processor = *processor;
        } else if (reference) {
          m.processor = std::move(reference->processor);
        } else if (config.processor || config.coprocessor) {
          m.processor = host_processor(EngineKind::interpreter, config.processor, config.coprocessor);
        } else {
          m.processor = Processor{interpreter_engine()};
        }
        return m;
      }()) {}

int VirtualPc::run(const ProgramMain& program, const Arguments& args, const std::vector<std::string>& environment) {
  return pc_.run(program, args, environment);
}

std::string VirtualPc::row(int r) const {
  const VideoAdapter& v = pc_.video();
  std::string text;
  for (int c = 0; c < v.columns(); ++c) text += static_cast<char>(v.cell(v.active_page(), r, c).ch);
  return text;
}

uint8_t VirtualPc::attr(int r, int c) const {
  const VideoAdapter& v = pc_.video();
  return v.cell(v.active_page(), r, c).attr;
}

CursorPos VirtualPc::cursor() const {
  const VideoAdapter& v = pc_.video();
  return v.cursor(v.active_page());
}

}  // namespace pc
