// The HTML report as a person sees it: rendered by Debian's headless chromium, printed to PDF
// and read back with pdftotext, so the figures checked are those the page shows.
#include "runner/html_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "runner/reference_runs.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

runner::Run measured_run() {
  runner::Run run;
  run.id = 7;
  run.uuid = "7e57c0de-0000-4000-8000-000000000000";
  run.started_at = "2027-01-03T08:00:00Z";
  run.complete = true;
  run.label = "after <the> BIOS update";
  run.machine.hostname = "lab";
  run.machine.cpu_model = "Test CPU";
  run.record = {{"engine", "native"}, {"governor", "performance"}};
  // The instruction mix at 0.895 ms three times (AT index 10,000), a sector test at 45 µs a sector.
  for (int rep = 1; rep <= 3; ++rep) {
    runner::Measurement mix;
    mix.test = 28;
    mix.program = "ZORAB28";
    mix.label = "8086/8088 Instruction Set:";
    mix.repetition = rep;
    mix.hundredths = 0;
    mix.pc_index = ">3213.0";
    mix.at_index = ">895.0";
    mix.ns = 895'000;
    run.measurements.push_back(mix);
  }
  runner::Measurement sectors;
  sectors.test = 26;
  sectors.program = "ZORAB26";
  sectors.label = "Reading 1000 Random Sectors:";
  sectors.hundredths = 4;
  sectors.unit = "ms";
  sectors.errors = 0;
  sectors.ns = 45'000'000;
  run.measurements.push_back(sectors);
  // The file test ended without a figure: only the outcomes tell it.
  run.outcomes = {{28, "zorab28", 1, "done", 0}, {23, "zorab23", 1, "measured nothing", 0}};
  return run;
}

// The page's text as chromium lays it out and prints it.
std::string rendered_text(const std::string& html) {
  test::TempDir dir;
  const std::string page = dir.file("report.html");
  std::ofstream(page) << html;
  const std::string pdf = dir.file("report.pdf");
  // A home of its own: chromium writes its profile there; no network is used or needed.
  const std::string command = "HOME='" + dir.path().string() +
                              "' timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run "
                              "--no-pdf-header-footer --print-to-pdf='" +
                              pdf + "' 'file://" + page + "' >/dev/null 2>&1 && pdftotext -layout '" + pdf + "' '" +
                              dir.file("report.txt") + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return test::file_text(dir.file("report.txt"));
}

TEST(RunnerHtml, TheRenderedPageShowsTheRecordTheFiguresAndTheCharts) {
  const std::string html = runner::html_report(measured_run(), "kestrelwick 9.9.9 (build cafe)");
  // One page that fetches nothing: no scripts, links, images or styles from elsewhere.
  for (const std::regex& outside :
       {std::regex("<script"), std::regex("<link"), std::regex("src="), std::regex("href="), std::regex("url\\(")})
    EXPECT_FALSE(std::regex_search(html, outside)) << html;
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("after &lt;the&gt; BIOS update"), std::string::npos);

  const std::string text = rendered_text(html);
  for (const char* shown : {"run 7", "after <the> BIOS update", "governor", "performance", "8086/8088 Instruction Set:",
                            "895.0 µs", "10000", ">3213.0 / >895.0", "Reading 1000 Random Sectors: per sector",
                            "45.00 µs", "Speed index against the 8 MHz IBM PC AT", "ZORAB28 8086/8088 Instruction Set:",
                            "zorab23 (repetition 1): measured nothing", "kestrelwick 9.9.9 (build cafe)"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

TEST(RunnerHtml, AComparisonTellsEachRunsSpeedAgainstTheFirst) {
  const std::string html =
      runner::html_compare({*runner::reference_run("at-8"), measured_run()}, "kestrelwick 9.9.9 (build cafe)");
  const std::string text = rendered_text(html);
  for (const char* shown : {"at-8", "8.950 s", "895.0 µs", "10000× faster", "different clocks",
                            "run 7: zorab23 (repetition 1): measured nothing"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

}  // namespace
