#include "zorab21a.h"

#include "common/companion.h"
#include "nop_loop.h"

namespace zorab21a {

int run(pc::Pc& pc, const pc::Arguments& args) {
  if (!kw::check_launch_token(pc, args, REFUSAL)) return EXIT_REFUSED;
  const NopLoop loop = load_nop_loop(pc);
  kw::time_passes_for_parent(pc, args, [&](int16_t count) { run_nop_passes(pc, loop, count); });
  return EXIT_TIMED;
}

}  // namespace zorab21a
