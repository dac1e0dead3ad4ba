// The helper libraries' loader: the program's search path has its run path in it, expanded
// (this test's names the programs' directory, where the helpers are), so that a helper is found
// there even when dlopen does not see the program as its caller; a library that is nowhere is
// refused with its name.
#include "platform/helper_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

TEST(HelperLibrary, TheProgramsSearchPathHoldsItsRunPathAndAHelperIsFound) {
  const std::vector<std::string> path = pc::program_search_path();
  const bool programs_directory = std::any_of(path.begin(), path.end(), [](const std::string& d) {
    std::error_code absent;
    return std::filesystem::equivalent(d, KW_BIN_DIR, absent);
  });
  EXPECT_TRUE(programs_directory) << "no " << KW_BIN_DIR << " among " << path.size() << " directories";
  EXPECT_NE(pc::helper_library_table("libkestrelwick-vterm.so", "kestrelwick_vterm_functions"), nullptr);
  try {
    pc::helper_library_table("libkestrelwick-none.so", "kestrelwick_none");
    ADD_FAILURE() << "a library that is nowhere was loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("libkestrelwick-none.so"), std::string::npos) << e.what();
  }
}

}  // namespace
