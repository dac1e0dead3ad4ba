#include "zorab21.h"

#include <string>

#include "algorithms.h"
#include "common/companion.h"
#include "common/compiler.h"
#include "common/console.h"
#include "common/reference_times.h"
#include "common/result_line.h"
#include "common/screen.h"
#include "common/stopwatch.h"
#include "loops.h"

namespace zorab21 {

namespace {

constexpr const char* COMPANION = "ZORAB21A.EXE";
constexpr const char* COMPANION_COUNT = "85";

constexpr const char* TITLE = "\n\t    ZORAB21 -- Processor Speed Benchmark Test -- Version 1.31";
constexpr const char* UNDERLINE = "\n\t    ---------------------------------------------------------\n\n";

std::string description() {
  return std::string(
             "\tTests 1 to 4 are loops written directly in machine instructions; each\n"
             "\ttakes about 10 seconds on a standard IBM PC.  Tests 5 and 6 are written\n"
             "\tin a compiled high-level language: ") +
         std::string(kw::compiler_name()) +
         ".\n"
         "\tA higher \"Speed Index\" means a faster execution.  The hundredths of\n"
         "\tseconds may vary slightly when the test is repeated.\n\n";
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments& args) {
  // The companion writes its time here. Preset to the overflow value, so that a companion that
  // ends without writing it shows the overflow line rather than whatever the stack held.
  pc::StackFrame result_word(pc, sizeof(uint16_t));
  pc.memory().write16(result_word.linear(), kw::ELAPSED_OVERFLOW);
  const kw::CompanionAddress address = kw::companion_address(result_word.address());
  const LoopCode loops = load_loops(pc);

  kw::show_banner(pc, args);
  kw::dos_write(pc, TITLE);
  kw::dos_write(pc, UNDERLINE);
  kw::dos_write(pc, description());
  kw::print_result_headers(pc, kw::STANDARD_RESULT_FORMAT);

  kw::dos_write(pc, "\t1. 128K NOP Loop:\t\t");
  if (kw::start_companion(pc, COMPANION, COMPANION_COUNT, address) != 0) {
    kw::print_load_failure(pc, COMPANION);
  } else {
    kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, kw::reference::NOP_LOOP, pc.memory().read16(result_word.linear()));
  }

  kw::dos_write(pc, "\t2. Do-Nothing Loop:\t\t");
  kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, kw::reference::DO_NOTHING_LOOP,
                   do_nothing_loop(pc, loops, DO_NOTHING_OUTER_COUNT));
  kw::dos_write(pc, "\t3. Integer Add Loop:\t\t");
  kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, kw::reference::INTEGER_ADD_LOOP,
                   add_loop(pc, loops, ADD_OUTER_COUNT));
  kw::dos_write(pc, "\t4. Integer Multiply Loop:\t");
  kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, kw::reference::INTEGER_MULTIPLY_LOOP,
                   multiply_loop(pc, loops, MULTIPLY_OUTER_COUNT));
  kw::dos_write(pc, "\t5. String Sort and Move:\t");
  kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, kw::reference::STRING_SORT_AND_MOVE, string_sort_and_move(pc));
  kw::dos_write(pc, "\t6. Prime Number Sieve:\t\t");
  kw::print_result(pc, kw::STANDARD_RESULT_FORMAT, kw::reference::PRIME_NUMBER_SIEVE, prime_sieve(pc, SIEVE_PASSES));
  return 0;
}

}  // namespace zorab21
