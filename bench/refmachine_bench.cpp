// The reference machines against the reference table: zorab28 and tests 1 to 4 of zorab21 run as
// programs on `machine = pc-4.77` and `machine = at-8`, their printed times beside the times the
// laboratory measured on the real machines, as a Markdown table.
//
// Usage: refmachine_bench [directory of the programs, default the build's bin/]
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/reference_times.h"

namespace {

struct Figure {
  const char* program;
  const char* label;  // the result line's label, as printed
  kw::References reference;
};

const Figure FIGURES[] = {
    {"zorab28", "8086/8088 Instruction Set:", kw::reference::INSTRUCTION_SET_8086},
    {"zorab21", "1. 128K NOP Loop:", kw::reference::NOP_LOOP},
    {"zorab21", "2. Do-Nothing Loop:", kw::reference::DO_NOTHING_LOOP},
    {"zorab21", "3. Integer Add Loop:", kw::reference::INTEGER_ADD_LOOP},
    {"zorab21", "4. Integer Multiply Loop:", kw::reference::INTEGER_MULTIPLY_LOOP},
};

// What the program prints on `machine`, with no frontend and no keys.
std::string output_of(const std::string& program, const char* machine) {
  const std::string command =
      "KESTRELWICK_PC_MACHINE=" + std::string(machine) + " KESTRELWICK_PC_FRONTEND=none ./" + program + " < /dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The seconds on the line with `label`, or NaN when the line has none.
double seconds_after(const std::string& output, const char* label) {
  const size_t at = output.find(label);
  if (at == std::string::npos) return NAN;
  const size_t end = output.find('\n', at);
  const std::string line = output.substr(at + std::string(label).size(), end - at);
  char* stop = nullptr;
  const double seconds = std::strtod(line.c_str(), &stop);
  return stop == line.c_str() ? NAN : seconds;
}

std::string cell(double seconds, uint16_t reference_hundredths) {
  char text[64];
  if (std::isnan(seconds)) return "not printed | | ";
  const double reference = reference_hundredths / 100.0;
  std::snprintf(text, sizeof text, "%.2f | %.2f | %+.1f%%", seconds, reference,
                (seconds - reference) / reference * 100);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::current_path(argc > 1 ? argv[1] : KW_BIN_DIR);  // zorab21 starts zorab21a from here
  std::string outputs[2][2];
  const char* machines[] = {"pc-4.77", "at-8"};
  for (int m = 0; m < 2; ++m) {
    outputs[m][0] = output_of("zorab28", machines[m]);
    outputs[m][1] = output_of("zorab21", machines[m]);
  }
  std::printf("| figure | pc-4.77 | the PC | error | at-8 | the AT | error |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool within = true;
  for (const Figure& f : FIGURES) {
    const int program = std::string(f.program) == "zorab28" ? 0 : 1;
    const double pc = seconds_after(outputs[0][program], f.label);
    const double at = seconds_after(outputs[1][program], f.label);
    std::printf("| %s %s | %s | %s |\n", f.program, f.label, cell(pc, f.reference.pc).c_str(),
                cell(at, f.reference.at).c_str());
    for (const auto& [seconds, reference] : {std::pair{pc, f.reference.pc}, std::pair{at, f.reference.at}}) {
      if (!(std::fabs(seconds - reference / 100.0) <= 0.1 * reference / 100.0)) within = false;
    }
  }
  std::printf("\nevery figure within 10%% of the reference: %s\n", within ? "yes" : "no");
  return within ? 0 : 1;
}
