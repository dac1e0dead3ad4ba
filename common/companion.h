// The companion-program protocol: a test (the parent) runs part of its timed work in a separate
// program, the companion, which it starts with DOS's load and execute and waits for. The
// companion's command line is its name, the launch token, a repetition count and the segment and
// offset of the parent's result word, all in decimal; the companion times its work and writes the
// elapsed hundredths straight into that word of the parent's memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/memory.h"
#include "platform/pc.h"

namespace kw {

// What a companion wants as its first argument before it does anything; the same in every parent
// and companion of the suite.
inline constexpr int16_t LAUNCH_TOKEN = 23817;

// A 16-bit value as the companion's command line writes it: signed decimal, so 9000h is "-28672".
// The companion's decimal rule keeps the low 16 bits, which gives the value back.
std::string signed_decimal(uint16_t value);

// The result word's segment and offset as command-line text.
struct CompanionAddress {
  std::string segment;
  std::string offset;
};
CompanionAddress companion_address(pc::FarPtr result_word);

// Parent side. Starts the companion `name` from the current directory with the command line
// "<token> <count> <segment> <offset>" and the environment block at `environment` (0: the
// parent's own environment), and waits for it to end. Returns 0 when it ran, otherwise the DOS
// error code of the failed start. Its exit code is not looked at.
uint16_t start_companion(pc::Pc& pc, std::string_view name, std::string_view count, const CompanionAddress& address,
                         uint16_t environment = 0);

// "\n\t\t<name> needed but could not be loaded !!!\n"
void print_load_failure(pc::Pc& pc, std::string_view name);

// Companion side, first: unless argv[1] is the launch token and the whole command line is there,
// writes `refusal` to the console with no line end and returns false. The parent's memory is not
// touched then.
bool check_launch_token(pc::Pc& pc, const pc::Arguments& args, std::string_view refusal);

// Companion side, then: starts the stopwatch, reads the count of argv[2], runs `passes` with it
// (a count of 0 or less must do no work), stops the stopwatch and writes the elapsed time into
// the parent's word at argv[3]:argv[4].
void time_passes_for_parent(pc::Pc& pc, const pc::Arguments& args, const std::function<void(int16_t count)>& passes);

}  // namespace kw
