// The figures the runner makes of what the programs measured: precise indices beside the printed
// ones, per-operation times, the statistics over repetitions, and reports that fit a terminal.
#include "runner/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "runner/html_report.h"
#include "runner/reference_runs.h"
#include "runner/run_record.h"
#include "runner/statistics.h"
#include "runner/units.h"

namespace {

using nlohmann::json;

runner::Measurement measured(const std::string& program, const std::string& label, int repetition, uint64_t ns,
                             const std::string& at_printed = "1.0") {
  runner::Measurement m;
  m.test = std::stoi(program.substr(5, 2));
  m.program = program;
  m.label = label;
  m.repetition = repetition;
  m.hundredths = static_cast<uint32_t>(ns / 10'000'000);
  m.unit = program == "ZORAB26" || program == "ZORAB27" ? "ms" : "s";
  m.at_index = at_printed;
  m.ns = ns;
  return m;
}

runner::Run run_of(std::vector<runner::Measurement> measurements, int64_t id = 1) {
  runner::Run run;
  run.id = id;
  run.uuid = "0000000" + std::to_string(id) + "-0000-4000-8000-000000000000";
  run.started_at = "2027-01-03T08:00:00Z";
  run.complete = true;
  run.machine.hostname = "lab";
  run.machine.cpu_model = "Test CPU";
  run.measurements = std::move(measurements);
  return run;
}

TEST(RunnerFigures, PreciseIndicesFromTheNanosecondsBesideThePrintedOnes) {
  const struct {
    const char* program;
    const char* label;
    uint64_t ns;
    const char* at_printed;
    std::optional<double> pc_index;
    std::optional<double> at_index;
    bool at_lower_bound;
  } cases[] = {
      // 10.11 s over 0.657 ms, where the hundredths can only say "above 1011.0".
      {"ZORAB21", "1. 128K NOP Loop:", 657'000, ">418.0", 15'388.1, 6'362.2, true},
      {"ZORAB21", "4. Integer Multiply Loop:", 1'000'000'000, "1.2", 10.0, 1.21, false},
      {"ZORAB29", "Floating point (no 8087):", 155'220'000, "22.9", 1000.0, 229.35, false},
      {"ZORAB29", "Floating point (with 80387):", 4'890'000, ">318.0", 1000.0, 650.31, true},
      {"ZORAB20", "Extended Read:", 1'164'000'000, "10.0", std::nullopt, 10.0, false},  // no PC figure
      {"ZORAB28", "8086/8088 Instruction Set:", 0, ">895.0", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    const runner::Run run = run_of({measured(c.program, c.label, 1, c.ns, c.at_printed)});
    const json row = json::parse(runner::report(run, runner::Format::JSON))["measurements"][0];
    const auto near = [](const json& value, std::optional<double> expected) {
      return expected ? value.is_number() && std::abs(value.get<double>() - *expected) < 0.01 * *expected
                      : value.is_null();
    };
    EXPECT_TRUE(near(row["pc_index"], c.pc_index)) << c.label << " " << row["pc_index"];
    EXPECT_TRUE(near(row["at_index"], c.at_index)) << c.label << " " << row["at_index"];
    EXPECT_EQ(row["at_index_printed"], c.at_printed) << c.label;
    EXPECT_EQ(row["at_index_printed_lower_bound"], c.at_lower_bound) << c.label;
  }
}

TEST(RunnerFigures, DiskTestsShowOneOperationAndTestsWithoutReferencesNoIndex) {
  runner::Measurement sectors = measured("ZORAB26", "Reading 1000 Random Sectors:", 1, 15'200'000);
  sectors.errors = 2;
  const runner::Run run = run_of({sectors, measured("ZORAB24", "1. Teletype to refresh whole screen:", 1, 2'500'000)});
  const json rows = json::parse(runner::report(run, runner::Format::JSON))["measurements"];
  EXPECT_EQ(rows[0]["per"], "sector");
  EXPECT_DOUBLE_EQ(rows[0]["per_operation_ns"].get<double>(), 15'200);
  EXPECT_TRUE(rows[0]["at_index"].is_null());
  EXPECT_DOUBLE_EQ(rows[1]["per_operation_ns"].get<double>(), 2'500'000);
  const std::string text = runner::report(run, runner::Format::TEXT);
  EXPECT_NE(text.find("Reading 1000 Random Sectors: per sector   15.20 µs"), std::string::npos) << text;
  EXPECT_NE(text.find("2 errors"), std::string::npos) << text;
  EXPECT_NE(text.find("2.500 ms"), std::string::npos) << text;
}

TEST(RunnerStatistics, MedianRangeSpreadAndWarningsOverRepetitions) {
  const std::string mix = "8086/8088 Instruction Set:";
  const struct {
    const char* what;
    std::vector<uint64_t> ns;
    double median;
    bool spread_warning;
    int wild_repetition;  // 0: none
  } cases[] = {
      {"even count: the mean of the middle two", {100'000, 400'000, 200'000, 300'000}, 250'000, true, 0},
      {"steady", {1'000'000, 1'010'000, 990'000, 1'000'000, 1'005'000}, 1'000'000, false, 0},
      {"one wild repetition", {1'000'000, 1'010'000, 3'000'000, 1'000'000, 1'005'000}, 1'005'000, true, 3},
      {"one repetition: no spread", {1'000'000}, 1'000'000, false, 0},
  };
  for (const auto& c : cases) {
    std::vector<runner::Measurement> ms;
    for (size_t i = 0; i < c.ns.size(); ++i) {
      ms.push_back(measured("ZORAB28", mix, static_cast<int>(i) + 1, c.ns[i]));
      ms.back().errors = 1;
    }
    const std::vector<runner::Summary> s = runner::summarise(ms);
    ASSERT_EQ(s.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(*s[0].median_ns, c.median) << c.what;
    EXPECT_EQ(s[0].errors, c.ns.size()) << c.what;  // summed over the repetitions
    EXPECT_EQ(s[0].times_ns.size(), c.ns.size()) << c.what;
    EXPECT_DOUBLE_EQ(*s[0].min_ns, *std::min_element(c.ns.begin(), c.ns.end())) << c.what;
    const std::string warnings = [&] {
      std::string all;
      for (const std::string& w : s[0].warnings) all += w + "\n";
      return all;
    }();
    EXPECT_EQ(warnings.find("above 5%") != std::string::npos, c.spread_warning) << c.what << ": " << warnings;
    EXPECT_EQ(warnings.find("far outside") != std::string::npos, c.wild_repetition != 0) << c.what << warnings;
    if (c.wild_repetition) {
      EXPECT_NE(warnings.find("repetition " + std::to_string(c.wild_repetition) + " took 3.000 ms"), std::string::npos)
          << warnings;
    }
  }
}

TEST(RunnerStatistics, AWildRepetitionOfADiskTestIsToldPerOperationAsItsRowIs) {
  // The seek test's span times 1,000 seeks and its row shows one: 54.49 µs, not 54.49 ms.
  std::vector<runner::Measurement> ms;
  const uint64_t spans[] = {54'490'000, 54'000'000, 150'000'000, 55'000'000, 54'490'000};
  for (int i = 0; i < 5; ++i) ms.push_back(measured("ZORAB27", "1000 Seeks: Random", i + 1, spans[i]));
  const std::string text = runner::report(run_of(ms), runner::Format::TEXT, {.wide = true});
  EXPECT_NE(text.find("Random per seek"), std::string::npos) << text;
  EXPECT_NE(text.find("repetition 3 took 150.0 µs a seek, 2.75 times the median 54.49 µs: far outside"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(" ms"), std::string::npos) << text;
}

TEST(RunnerStatistics, EveryRepetitionIsInTheJsonAndAModelledRunKeepsItsMachinesTimes) {
  runner::Run run = run_of({measured("ZORAB28", "mix", 1, 300), measured("ZORAB28", "mix", 2, 100)});
  const json reps = json::parse(runner::report(run, runner::Format::JSON))["measurements"][0]["repetitions"];
  EXPECT_EQ(reps, json::parse(R"([{"repetition":1,"ns":300.0},{"repetition":2,"ns":100.0}])"));
  // On the modelled AT the program printed 8.95 s: that is the figure, whatever the host took,
  // and a test the model does not time is not timed, not an overflow.
  runner::Measurement mix = measured("ZORAB28", "8086/8088 Instruction Set:", 1, 5'000'000);
  mix.hundredths = 895;
  runner::Measurement untimed = measured("ZORAB24", "2. Teletype with scrolling:", 1, 7'000);
  untimed.hundredths.reset();
  untimed.not_timed = true;
  runner::Run modelled = run_of({mix, untimed});
  modelled.record = {{runner::FIGURES, runner::FIGURES_MODELLED}};
  const json rows = json::parse(runner::report(modelled, runner::Format::JSON))["measurements"];
  EXPECT_DOUBLE_EQ(rows[0]["median_ns"].get<double>(), 8.95e9);
  EXPECT_NEAR(rows[0]["at_index"].get<double>(), 1.0, 1e-9);
  EXPECT_TRUE(rows[1]["not_timed"].get<bool>());
  EXPECT_TRUE(rows[1]["median_ns"].is_null());
  EXPECT_NE(runner::report(modelled, runner::Format::TEXT).find("not timed"), std::string::npos);
}

// Every line of the text, at most `columns` wide.
size_t widest_line(const std::string& text) {
  std::istringstream in(text);
  size_t widest = 0;
  for (std::string line; std::getline(in, line);) widest = std::max(widest, runner::display_width(line));
  return widest;
}

runner::Run whole_suite_run(int64_t id, double scale) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ZORAB28", "8086/8088 Instruction Set:"},
      {"ZORAB21", "1. 128K NOP Loop:"},
      {"ZORAB29", "Floating point (with 80387):"},
      {"ZORAB20", "Conventional Write:"},
      {"ZORAB23", "1. Sequential File Creation: 512 bytes"},
      {"ZORAB26", "Reading 1000 Random Sectors:"},
      {"ZORAB27", "1000 Seeks: Sequential"},
      {"ZORAB24", "1. Teletype to refresh whole screen:"},
      {"ZORAB24", "A label far longer than any the suite's programs print today:"}};
  std::vector<runner::Measurement> ms;
  for (int rep = 1; rep <= 3; ++rep) {
    for (const auto& [program, label] : rows)
      ms.push_back(measured(program, label, rep, static_cast<uint64_t>(scale * 123'456'789 * (rep == 3 ? 1.5 : 1))));
  }
  runner::Run run = run_of(ms, id);
  run.complete = id != 2;
  run.label = "after the BIOS update";
  run.note = "a note long enough to need a line of its own when the header is wrapped to eighty columns";
  run.record = {{"engine", "native"},
                {"governor", "performance"},
                {"logical processors", "64"},
                {"file system", "ext4 (rw,relatime) on nvme0n1p2 (Samsung SSD 980)"}};
  return run;
}

TEST(RunnerReport, TextFitsEightyColumnsUnlessWideAndTellsTheDirectionInWords) {
  const runner::Run base = whole_suite_run(1, 1.0);
  const runner::Run other = whole_suite_run(2, 0.5);
  const std::string report = runner::report(other, runner::Format::TEXT);
  EXPECT_LE(widest_line(report), 80u) << report;
  EXPECT_NE(report.find("[incomplete]"), std::string::npos);
  EXPECT_NE(report.find("This run is incomplete"), std::string::npos);
  EXPECT_NE(report.find("far outside the others"), std::string::npos) << report;
  EXPECT_GT(widest_line(runner::report(other, runner::Format::TEXT, {.wide = true})), 80u);
  const std::string compared = runner::compare({base, other}, runner::Format::TEXT);
  EXPECT_LE(widest_line(compared), 80u) << compared;
  EXPECT_NE(compared.find("2.00× faster"), std::string::npos) << compared;
  EXPECT_NE(runner::compare({other, base}, runner::Format::TEXT).find("2.00× slower"), std::string::npos);
  // Colour only when asked for: a terminal without NO_COLOR.
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  EXPECT_NE(runner::report(other, runner::Format::TEXT, {.colour = true}).find("\x1b[33m"), std::string::npos);
}

// A program that failed leaves only missing rows in the table: the words say what happened.
TEST(RunnerReport, TheProgramsThatDidNotEndWellAreToldInTheReportAndTheComparison) {
  const runner::Run base = whole_suite_run(1, 1.0);
  runner::Run other = whole_suite_run(3, 1.0);
  other.outcomes = {
      {28, "zorab28", 1, "done", 0}, {26, "zorab26", 1, "failed", 1}, {23, "zorab23", 1, "measured nothing", 0}};
  const std::string report = runner::report(other, runner::Format::TEXT);
  EXPECT_NE(report.find("zorab26 (repetition 1): failed, exit status 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("zorab23 (repetition 1): measured nothing\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("zorab28 (repetition 1)"), std::string::npos) << report;
  const std::string compared = runner::compare({base, other}, runner::Format::TEXT);
  EXPECT_NE(compared.find("run 3: zorab26 (repetition 1): failed, exit status 1\n"), std::string::npos) << compared;
  EXPECT_NE(compared.find("run 3: zorab23 (repetition 1): measured nothing\n"), std::string::npos) << compared;
}

TEST(RunnerReport, ComparingAModelledRunWithAHostRunSaysSo) {
  runner::Run host = whole_suite_run(1, 1.0);
  runner::Run modelled = whole_suite_run(3, 1.0);
  modelled.record = {{runner::FIGURES, runner::FIGURES_MODELLED}};
  EXPECT_EQ(runner::compare({host, host}, runner::Format::TEXT).find("different clocks"), std::string::npos);
  EXPECT_NE(runner::compare({host, modelled}, runner::Format::TEXT).find("different clocks"), std::string::npos);
  EXPECT_FALSE(json::parse(runner::compare({host, modelled}, runner::Format::JSON))["mixed_clocks"].is_null());
}

TEST(RunnerReferenceRuns, TheReferenceMachinesCompareAsAnyRun) {
  const std::optional<runner::Run> at = runner::reference_run("at-8");
  const std::optional<runner::Run> pc = runner::reference_run("pc-4.77");
  ASSERT_TRUE(at && pc);
  EXPECT_FALSE(runner::reference_run("xt-4"));
  // Each is its own reference (index 1), and the PC has no figure for extended memory.
  const json at_rows = json::parse(runner::report(*at, runner::Format::JSON))["measurements"];
  EXPECT_EQ(at_rows.size(), 15u);
  EXPECT_DOUBLE_EQ(at_rows[0]["at_index"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(at_rows[0]["median_ns"].get<double>(), 8.95e9);
  EXPECT_EQ(json::parse(runner::report(*pc, runner::Format::JSON))["measurements"].size(), 13u);
  // A run twice as fast as the AT, whose coprocessor prints another name, meets the AT's rows.
  const runner::Run run = run_of({measured("ZORAB28", "8086/8088 Instruction Set:", 1, 4'475'000'000),
                                  measured("ZORAB29", "Floating point (with 80387):", 1, 318'000'000)});
  const json rows = json::parse(runner::compare({*at, run}, runner::Format::JSON))["measurements"];
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0]["runs"][1]["against_base"], "2.00× faster");
  EXPECT_EQ(rows[8]["label"], "Floating point (with 80387):");
  EXPECT_EQ(rows[8]["runs"][1]["against_base"], "10.00× faster");
  const std::string mixed = json::parse(runner::compare({*at, run}, runner::Format::JSON))["mixed_clocks"];
  EXPECT_NE(mixed.find("at-8 from the published reference times, run 1 from the host clock"), std::string::npos)
      << mixed;
}

TEST(RunnerReferenceRuns, ARowTheFirstRunLacksStaysUnderItsProgramsHeading) {
  // The runner tells the memory test no to the extended write by default, so a host run has no
  // such row, while the AT has one: it belongs under ZORAB20, before the next program.
  const runner::Run run = run_of({measured("ZORAB20", "Extended Read:", 1, 11'640'000),
                                  measured("ZORAB23", "1. Sequential File Creation: 512 bytes", 1, 1'000'000)});
  const runner::Run at = *runner::reference_run("at-8");
  const std::string text = runner::compare({run, at}, runner::Format::TEXT);
  const size_t memory = text.find("  ZORAB20\n");
  ASSERT_NE(memory, std::string::npos) << text;
  EXPECT_EQ(text.find("  ZORAB20\n", memory + 1), std::string::npos) << text;
  const size_t files = text.find("  ZORAB23\n");
  EXPECT_LT(text.find("Extended Read:"), text.find("Extended Write:")) << text;
  EXPECT_LT(text.find("Extended Write:"), files) << text;
  // Under it the rows come in the order the memory test measures them.
  const json rows = json::parse(runner::compare({run, at}, runner::Format::JSON))["measurements"];
  std::vector<std::string> labels;
  for (const json& row : rows) labels.push_back(row["label"]);
  const std::vector<std::string> memory_rows = {"Conventional Read:",
                                                "Conventional Write:",
                                                "Expanded Read:",
                                                "Expanded Write:",
                                                "Extended Read:",
                                                "Extended Write:",
                                                "1. Sequential File Creation: 512 bytes"};
  EXPECT_EQ(std::vector(labels.begin(), labels.begin() + 7), memory_rows) << rows;
  const std::string html = runner::html_compare({run, at}, "kestrelwick 9.9.9");
  const size_t html_memory = html.find(">ZORAB20</td>");
  EXPECT_EQ(html.find(">ZORAB20</td>", html_memory + 1), std::string::npos);
  EXPECT_LT(html.find("Extended Write:"), html.find(">ZORAB23</td>"));
}

TEST(RunnerUnits, TimesInTheUnitThatFits) {
  const struct {
    double ns;
    const char* text;
  } cases[] = {
      {85, "85 ns"}, {657'000, "657.0 µs"}, {12'345'678, "12.35 ms"}, {1.5e9, "1.500 s"}, {1234.5e9, "1234 s"}};
  for (const auto& c : cases) EXPECT_EQ(runner::time_text(c.ns), c.text);
  EXPECT_EQ(runner::speed_words(100, 100.2), "same");
}

}  // namespace
