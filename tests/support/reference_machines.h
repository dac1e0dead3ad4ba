// The reference machines' rows by the names the `machine` setting gives them, for tests that run
// code on each.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine/reference_machines.h"

namespace pc::test {

inline const ReferenceMachine& reference_machine(std::string_view name) {
  const ReferenceMachine* machine = find_reference_machine(name);
  if (machine == nullptr) throw std::invalid_argument("no reference machine " + std::string(name));
  return *machine;
}

inline const ReferenceMachine& PC_4_77 = reference_machine("pc-4.77");
inline const ReferenceMachine& AT_8 = reference_machine("at-8");

}  // namespace pc::test
