// The reference machines as settings and as a PC's processor and clock: the machine of the period,
// the timer's ticks on the modelled cycles, the clock's advance.
#include <gtest/gtest.h>

#include "platform/bios/service_stubs.h"
#include "platform/machine/config.h"
#include "platform/machine/host_machine.h"
#include "platform/machine/virtual_pc.h"
#include "platform/memory.h"
#include "platform/processor/engines.h"
#include "tests/support/disk_images.h"
#include "tests/support/recording_sink.h"
#include "tests/support/reference_machines.h"

namespace pc {
namespace {

PcConfig configured(std::initializer_list<std::pair<const char*, const char*>> settings) {
  PcConfig c;
  for (const auto& [setting, value] : settings) apply_setting(c, setting, value);
  check_config(c);
  return c;
}

TEST(ReferenceMachineSetting, IsTheMachineAsSold) {
  const PcConfig pc = configured({{"machine", "pc-4.77"}});
  EXPECT_EQ(pc.machine, &test::PC_4_77);
  EXPECT_EQ(pc.processor, CpuModel::i8088);
  EXPECT_EQ(pc.coprocessor, CoprocessorModel::none);
  EXPECT_EQ(pc.ems_kb, 0u);
  EXPECT_EQ(pc.extended_kb, 0u);

  const PcConfig at = configured({{"machine", "AT-8"}, {"coprocessor", "80287"}});
  EXPECT_EQ(at.machine, &test::AT_8);
  EXPECT_EQ(at.processor, CpuModel::i80286);
  EXPECT_EQ(at.coprocessor, CoprocessorModel::i80287);
  EXPECT_EQ(at.ems_kb, 0u);
  EXPECT_EQ(at.extended_kb, 384u);  // 1 MB on the board, 640K below 1 MB
}

TEST(ReferenceMachineSetting, RefusesWhatTheMachineCannotBe) {
  const auto refusal = [](std::initializer_list<std::pair<const char*, const char*>> settings) -> std::string {
    try {
      configured(settings);
    } catch (const ConfigError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(refusal({{"machine", "xt-8"}}), "setting 'machine' is one of pc-4.77, at-8, not 'xt-8'");
  EXPECT_EQ(refusal({{"machine", "pc-4.77"}, {"processor", "80286"}}),
            "'machine' = 'pc-4.77' has an 8088, not 'processor' = '80286'");
  EXPECT_EQ(refusal({{"machine", "at-8"}, {"coprocessor", "80387"}}),
            "'machine' = 'at-8' takes no coprocessor or an 80287, not 'coprocessor' = '80387'");
  EXPECT_EQ(refusal({{"machine", "at-8"}, {"engine", "native"}}),
            "settings 'engine' = 'native' and 'machine' = 'at-8' do not go together: the machine is modelled on "
            "the interpreter");
}

// 16-bit code with the timer's interrupt hooked: a handler that counts the ticks, and a loop of
// multiplies that runs for about five seconds of the machine.
constexpr uint16_t CODE = 0x1000;
constexpr uint16_t STACK = 0x3000;
constexpr uint16_t RETURN_IP = 0xFFF0;
constexpr uint16_t TICKS = 0x0200;    // CODE:0200, the handler's count
constexpr uint16_t HANDLER = 0x0100;  // CODE:0100

const std::vector<uint8_t> LOOP = {
    0xFB,              // STI
    0xB9, 0x00, 0xA0,  // MOV CX, A000h
    0xF7, 0xE3,        // MUL BX
    0xE2, 0xFC,        // LOOP back to the multiply
    0xFA,              // CLI
    0xC3,              // RET
};
const std::vector<uint8_t> COUNT_TICK = {
    0x2E, 0xFF, 0x06, 0x00, 0x02,  // INC WORD CS:[0200h]
    0xCF,                          // IRET
};

TEST(ReferenceMachine, TicksAndClockRunOnTheModelledCycles) {
  for (const ReferenceMachine* kind : {&test::PC_4_77, &test::AT_8}) {
    Memory memory;
    install_service_stubs(memory);
    test::RecordingSink sink;
    TimedProcessor machine = timed_processor(kind->processor, reference_timing(*kind), CoprocessorModel::none);
    std::unique_ptr<Engine> engine = machine.processor.engine(memory, sink);
    memory.write_bytes(Memory::linear(CODE, 0), LOOP);
    memory.write_bytes(Memory::linear(CODE, HANDLER), COUNT_TICK);
    memory.write_far(4 * 8, FarPtr{CODE, HANDLER});

    const DosTime before = machine.clock->time();
    Regs r;
    r.cs = r.ds = r.es = CODE;
    r.ss = STACK;
    r.sp = 0xFF00;
    r.flags = 0x0002;
    engine->call(r, 0, RETURN_IP);
    const DosTime after = machine.clock->time();

    const MachineTiming& timing = reference_timing(*kind);
    const auto hundredths = [](DosTime t) { return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredth; };
    const double cycles = double(hundredths(after) - hundredths(before)) / 100 * timing.clock_hz;
    // 40960 multiplies of 118 (21) clocks and their loops (17, 8) at the least, in the table's
    // figures, and not twice that.
    const double table_cycles = 40960.0 * (kind == &test::PC_4_77 ? 118 + 17 : 21 + 8);
    EXPECT_GT(cycles, table_cycles) << timing.name;
    EXPECT_LT(cycles, 2 * table_cycles) << timing.name;
    // Within the clock's hundredth and the tick polled up to 256 instructions late.
    EXPECT_NEAR(memory.read16(Memory::linear(CODE, TICKS)), cycles / cycles_per_timer_tick(timing), 1.0) << timing.name;
    EXPECT_TRUE(machine.clock->last_interval_modelled()) << timing.name;
  }
}

// An image drive stamps the files it writes from the host PC's own clock, which DOS's "set date"
// moves, with or without a reference machine's clock.
TEST(ReferenceMachineSetting, ImageDrivesStampFilesFromThePcsClock) {
  for (const char* machine : {"", "at-8"}) {
    const ::test::FatImage image("360");
    PcConfig config = configured({{"frontend", "none"}});
    apply_setting(config, "drive_d", "image:" + image.image().string());
    if (*machine != 0) apply_setting(config, "machine", machine);
    {
      Machine m = host_machine(config, std::nullopt).machine;
      ASSERT_TRUE(m.clock->set_date(DosDate{1985, 3, 4}));
      std::unique_ptr<DriveFile> file;
      ASSERT_TRUE(m.drives[3]->create(::test::dos_parts("\\STAMPED.TXT"), 0, file).ok());
      ASSERT_TRUE(file->close().ok());
    }
    const std::string listing = image.mtools("mdir", "::STAMPED.TXT").output;
    EXPECT_NE(listing.find("1985"), std::string::npos) << machine << ": " << listing;
  }
}

int hundredths_of_day(DosTime t) { return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredth; }

// The virtual PC set to a reference machine: its DOS clock starts at the virtual clock's time and
// runs on the machine's cycles while 16-bit code runs, and on the virtual clock outside it, so a
// test sees the same time on every run.
TEST(ReferenceMachine, VirtualPcRunsOnTheMachinesCycles) {
  const std::vector<uint8_t> multiplies = {
      0xB9, 0x00, 0xA0,  // MOV CX, A000h
      0xF7, 0xE3,        // MUL BX
      0xE2, 0xFC,        // LOOP back to the multiply
      0xC3,              // RET
  };
  for (const auto& [name, kind] : {std::pair{"pc-4.77", &test::PC_4_77}, std::pair{"at-8", &test::AT_8}}) {
    const auto elapsed = [&, name = name] {
      VirtualPc vpc(configured({{"machine", name}}));
      std::pair<int, int> hundredths;
      vpc.run(
          [&](Pc& pc, const Arguments&) {
            const int start = hundredths_of_day(pc.clock().time());
            const CodeSegment code = pc.load_code(multiplies);
            Regs r = pc.program_regs();
            pc.call(code, 0, r);
            hundredths.first = hundredths_of_day(pc.clock().time()) - start;
            vpc.clock().advance_us(2'000'000);  // outside the processor
            hundredths.second = hundredths_of_day(pc.clock().time()) - start;
            return 0;
          },
          {"TEST"});
      return hundredths;
    };
    const auto [modelled, with_outside] = elapsed();
    const double table =
        40960.0 * (kind == &test::PC_4_77 ? 118 + 17 : 21 + 8) / reference_timing(*kind).clock_hz * 100;
    EXPECT_GT(modelled, table) << name;
    EXPECT_LT(modelled, 2 * table) << name;
    EXPECT_EQ(with_outside, modelled + 200) << name;
    EXPECT_EQ(elapsed(), std::pair(modelled, with_outside)) << name;
  }
}

// A machine's row names its processor, whose timing table its timing is built from: a processor
// without one is refused rather than timed as another.
TEST(ReferenceMachine, OnlyTheTimedProcessorsHaveATimingTable) {
  const MachineFigures& figures = test::PC_4_77.figures;
  for (const CpuModel cpu :
       {CpuModel::i8086, CpuModel::v30, CpuModel::v20, CpuModel::i80186, CpuModel::i80188, CpuModel::i80386}) {
    EXPECT_THROW(machine_timing("untimed", cpu, figures), std::invalid_argument) << static_cast<int>(cpu);
  }
  EXPECT_EQ(machine_timing("8088", CpuModel::i8088, figures).queue_bytes, 4);
  EXPECT_EQ(machine_timing("80286", CpuModel::i80286, figures).queue_bytes, 6);
}

TEST(ReferenceMachine, TimerTickIsSixtyFiveThousandCountsOfTheTimer) {
  EXPECT_EQ(cycles_per_timer_tick(reference_timing(test::PC_4_77)), 262'144u);  // 4 clocks a count
  EXPECT_EQ(cycles_per_timer_tick(reference_timing(test::AT_8)), 439'403u);
}

}  // namespace
}  // namespace pc
