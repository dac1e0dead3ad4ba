// The compiler that built the programs, as their descriptions name it ("GNU C++ 12.2.0"), for
// the tests whose compiled parts say what compiled them.
#pragma once

#include <string_view>

namespace kw {

constexpr std::string_view compiler_name() {
#if defined(__clang__)
  return "Clang C++ " __clang_version__;
#elif defined(__GNUC__)
  return "GNU C++ " __VERSION__;
#else
  return "C++";
#endif
}

}  // namespace kw
