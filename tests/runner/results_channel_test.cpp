// The results channel against the screen: each program's JSON lines carry the figures its result
// lines show, with the span the stopwatch measured on the host's clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/machine/virtual_pc.h"
#include "platform/results/results_channel.h"
#include "tests/support/disk_images.h"
#include "tests/support/temp_dir.h"
#include "zorab20.h"
#include "zorab21.h"
#include "zorab21a.h"
#include "zorab26.h"
#include "zorab27.h"
#include "zorab28.h"

namespace {

using nlohmann::json;

// A virtual PC whose channel writes to a file of the test's own; the clock moves 5 s a reading,
// so each measurement takes 5.00 s on the DOS clock.
struct ChannelPc {
  test::TempDir dir;
  pc::VirtualPc vpc;

  explicit ChannelPc(const std::string& program, const pc::PcConfig& config = {}) : vpc(config) {
    const int fd = open(dir.file("results.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    vpc.pc().set_results(std::make_unique<pc::ResultsChannel>(program, fd, true));
    vpc.clock().set({1989, 6, 14}, {10, 0, 0, 0});
    vpc.clock().set_step_per_reading_us(5'000'000);
  }
  std::vector<json> lines() const {
    std::ifstream in(dir.file("results.jsonl"));
    std::vector<json> out;
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
};

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Every result line on the screen (a label ending in ':', then the time and two indices) matches
// the JSON line of the same order.
void expect_lines_match_screen(const pc::VirtualPc& vpc, const std::vector<json>& lines, size_t expected) {
  size_t n = 0;
  for (int r = 0; r < 25; ++r) {
    const std::string row = vpc.row(r);
    const size_t colon = row.find(": ");
    if (colon == std::string::npos) continue;
    const std::vector<std::string> figures = words(row.substr(colon + 1));
    if (figures.size() != 3 || figures[0].find('.') == std::string::npos) continue;
    SCOPED_TRACE(row);
    ASSERT_LT(n, lines.size());
    const json& line = lines[n++];
    const std::vector<std::string> label = words(row.substr(0, colon + 1));
    std::string joined;
    for (const std::string& w : label) joined += (joined.empty() ? "" : " ") + w;
    EXPECT_EQ(line["label"], joined);
    EXPECT_EQ(figures[0], "5.00");
    EXPECT_EQ(line["hundredths"], 500);
    EXPECT_EQ(line["pc_index"], figures[1]);
    EXPECT_EQ(line["at_index"], figures[2]);
    EXPECT_EQ(line["unit"], "s");
    EXPECT_TRUE(line["errors"].is_null());
  }
  EXPECT_EQ(n, expected);
  EXPECT_EQ(lines.size(), expected);
}

TEST(ResultsChannel, EachProgramsLinesCarryTheFiguresOnItsScreenAndAHostSpan) {
  {
    ChannelPc channel("ZORAB28");
    EXPECT_EQ(channel.vpc.run(zorab28::run, {"ZORAB28"}), 0);
    const std::vector<json> lines = channel.lines();
    expect_lines_match_screen(channel.vpc, lines, 1);
    EXPECT_EQ(lines.at(0)["program"], "ZORAB28");
    EXPECT_GT(lines.at(0)["ns"].get<uint64_t>(), 0u);
  }
  {
    // The first loop is timed by the companion; its span reaches the parent's line.
    ChannelPc channel("ZORAB21");
    channel.vpc.programs().add("ZORAB21A.EXE", zorab21a::run);
    EXPECT_EQ(channel.vpc.run(zorab21::run, {"ZORAB21"}), 0);
    const std::vector<json> lines = channel.lines();
    expect_lines_match_screen(channel.vpc, lines, 6);
    for (const json& line : lines) EXPECT_GT(line["ns"].get<uint64_t>(), 0u) << line;
  }
  {
    // Without extended memory nothing is asked: conventional and expanded, read and write.
    pc::PcConfig config;
    config.extended_kb = 0;
    ChannelPc channel("ZORAB20", config);
    // The program throws away keys typed ahead, so the answer comes while it waits.
    struct AnswerWhileWaiting : pc::KeySource {
      bool answered = false;
      void poll(pc::Keyboard&) override {}
      bool wait(pc::Keyboard& keyboard) override {
        if (answered) return false;
        answered = true;
        keyboard.push(pc::Key{pc::scan_code_of('n'), 'n'});
        return true;
      }
    } answer;
    EXPECT_EQ(channel.vpc.run(
                  [&](pc::Pc& pc, const pc::Arguments& args) {
                    pc.keyboard().set_source(&answer);
                    return zorab20::run(pc, args);
                  },
                  {"ZORAB20"}),
              0);
    expect_lines_match_screen(channel.vpc, channel.lines(), 4);
  }
}

// A disk test's figure as it prints it: hundredths of a millisecond and the errors.
std::string msec(const json& line) {
  const uint32_t h = line["hundredths"].get<uint32_t>();
  return std::to_string(h / 100) + "." + (h % 100 < 10 ? "0" : "") + std::to_string(h % 100) + " msec";
}

std::string screen_text(const pc::VirtualPc& vpc) {
  std::string text;
  for (int r = 0; r < 25; ++r) text += vpc.row(r) + "\n";
  return text;
}

TEST(ResultsChannel, TheDiskTestsLinesCarryTheirTimesAndErrors) {
  {
    test::FatImage image{"360"};
    pc::PcConfig config;
    config.drives[0] = pc::DriveBacking{pc::DriveBacking::Kind::image, image.image().string(), true};
    ChannelPc channel("ZORAB26", config);
    channel.vpc.keys().type("A2");
    // Every 100th sector read fails, so the error counts are not 0.
    int reads = 0;
    EXPECT_EQ(channel.vpc.run(
                  [&](pc::Pc& pc, const pc::Arguments& args) {
                    pc.memory().write_far(4 * 0x25, pc.program_handler([&pc, &reads](pc::Regs& r) {
                      if (++reads % 100 == 0) {
                        r.set_carry(true);
                        r.ax = 0x0408;
                        return;
                      }
                      pc.service_interrupt(0x25, r);
                    }));
                    return zorab26::run(pc, args);
                  },
                  {"ZORAB26"}),
              zorab26::EXIT_DONE);
    const std::vector<json> lines = channel.lines();
    ASSERT_EQ(lines.size(), 2u);  // the two repetitions; the average is the runner's to make
    const std::string screen = screen_text(channel.vpc);
    for (const json& line : lines) {
      SCOPED_TRACE(line.dump());
      EXPECT_EQ(line["label"], "Reading 1000 Random Sectors:");
      EXPECT_EQ(line["unit"], "ms");
      EXPECT_EQ(line["errors"], 10);
      EXPECT_GT(line["ns"].get<uint64_t>(), 0u);
      EXPECT_EQ(line["sector_source"], std::filesystem::absolute(image.image()).string());
      EXPECT_NE(screen.find("Sectors:        " + msec(line) + "              10"), std::string::npos) << screen;
    }
  }
  {
    ChannelPc channel("ZORAB27");
    channel.vpc.keys().type("11");
    EXPECT_EQ(channel.vpc.run(zorab27::run, {"ZORAB27"}), zorab27::EXIT_DONE);
    const std::vector<json> lines = channel.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["label"], "1000 Seeks: Sequential");
    EXPECT_EQ(lines[1]["label"], "1000 Seeks: Random");
    const std::string screen = screen_text(channel.vpc);
    for (const json& line : lines) {
      EXPECT_NE(screen.find(msec(line) + " (0 errors)"), std::string::npos) << line << screen;
      EXPECT_EQ(line["errors"], 0);
      EXPECT_EQ(line["sector_source"], "virtual");
    }
  }
}

TEST(ResultsChannel, AMeasurementWithoutASpanOfItsOwnCarriesNone) {
  // A companion that ends without timing anything: the parent's line has no span, and no
  // earlier span is passed off as its own.
  ChannelPc channel("ZORAB21");
  channel.vpc.programs().add("ZORAB21A.EXE", [](pc::Pc&, const pc::Arguments&) { return 0; });
  EXPECT_EQ(channel.vpc.run(zorab21::run, {"ZORAB21"}), 0);
  const std::vector<json> lines = channel.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0]["ns"].is_null()) << lines[0];
  EXPECT_GT(lines[1]["ns"].get<uint64_t>(), 0u);
}

TEST(ResultsChannel, SpansTimedBeforeTheirLinesReachThemInOrder) {
  test::TempDir dir;
  const int fd = open(dir.file("r.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pc::ResultsChannel channel("P", fd, true);
  // Three spans of at least 0, 30 and 10 ms, then their three lines and one more: only the order
  // named makes each line's span at least as long as its own.
  for (const int ms : {0, 30, 10}) {
    channel.span_started();
    const uint64_t until = pc::monotonic_ns() + uint64_t(ms) * 1'000'000u;
    while (pc::monotonic_ns() < until) {
    }
    channel.span_stopped();
  }
  for (int i = 0; i < 4; ++i) channel.record({});
  channel.flush();
  std::ifstream in(dir.file("r.jsonl"));
  std::vector<json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_GT(lines[0]["ns"].get<uint64_t>(), 0u);
  EXPECT_GE(lines[1]["ns"].get<uint64_t>(), 30'000'000u);
  EXPECT_GE(lines[2]["ns"].get<uint64_t>(), 10'000'000u);
  EXPECT_TRUE(lines[3]["ns"].is_null());
}

TEST(ResultsChannel, ASpanTakenWithoutALineIsNoLinesSpan) {
  test::TempDir dir;
  const int fd = open(dir.file("r.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pc::ResultsChannel channel("P", fd, true);
  EXPECT_FALSE(channel.take_span().has_value());
  for (const int ms : {20, 0}) {
    channel.span_started();
    const uint64_t until = pc::monotonic_ns() + uint64_t(ms) * 1'000'000u;
    while (pc::monotonic_ns() < until) {
    }
    channel.span_stopped();
  }
  const std::optional<uint64_t> first = channel.take_span();
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(*first, 20'000'000u);
  channel.record({});  // the second span's line
  EXPECT_FALSE(channel.take_span().has_value());
  channel.flush();
  std::ifstream in(dir.file("r.jsonl"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(json::parse(line)["ns"].get<uint64_t>(), *first);  // two clock readings apart, not the first's 20 ms
  EXPECT_FALSE(std::getline(in, line));
}

TEST(ResultsChannel, JsonEscapesLabelsAndMarksOverflow) {
  pc::MeasurementRecord m;
  m.label = "a \"b\"\\\t\xB0";
  m.overflow = true;
  const std::string line = pc::measurement_json("P", m, 0);
  const json parsed = json::parse(line);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(parsed["label"], "a \"b\"\\\t\u00b0");
  EXPECT_TRUE(parsed["hundredths"].is_null());
  EXPECT_EQ(parsed["overflow"], true);
  EXPECT_TRUE(parsed["ns"].is_null());
  EXPECT_FALSE(parsed.contains("sector_source"));  // only the sector tests' lines carry one
}

TEST(ResultsChannel, EnvironmentNamesAPathOrAWritableDescriptor) {
  test::TempDir dir;
  const struct Case {
    std::string value;
    bool opens;
  } cases[] = {
      {dir.file("r.jsonl"), true},          {"fd:2", true}, {"fd:", false}, {"fd:x", false}, {"fd:987654", false},
      {dir.file("missing/r.jsonl"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("KESTRELWICK_RESULTS", c.value.c_str(), 1);
    if (c.opens) {
      EXPECT_NE(pc::results_channel_from_environment("P"), nullptr);
    } else {
      EXPECT_THROW(pc::results_channel_from_environment("P"), std::runtime_error);
    }
  }
  setenv("KESTRELWICK_RESULTS", "", 1);
  EXPECT_EQ(pc::results_channel_from_environment("P"), nullptr);
  unsetenv("KESTRELWICK_RESULTS");
}

}  // namespace
