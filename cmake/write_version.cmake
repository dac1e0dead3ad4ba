# Writes the header with the suite's version and build: run at configure time and before every
# build (cmake -P), so the commit is the one the programs were built from. The header is written
# only when its text changes, so an unchanged tree rebuilds nothing.
#   -DSOURCE_DIR=<the tree> -DOUTPUT=<header> -DVERSION=<project version>
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
  if(commit)
    # A build from a tree with changes not committed is not that commit's build.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      string(APPEND commit "-modified")
    endif()
  endif()
endif()
if(NOT commit)
  set(commit "unknown")
endif()

set(text "// Written by cmake/write_version.cmake; not edited by hand.
#pragma once

#include <string>
#include <string_view>

namespace kw_build {

inline constexpr std::string_view VERSION = \"${VERSION}\";
inline constexpr std::string_view COMMIT = \"${commit}\";

// What --version prints: the program's name, the suite's version and the commit it was built from.
inline std::string version_line(std::string_view program) {
  return std::string(program) + \" \" + std::string(VERSION) + \" (build \" + std::string(COMMIT) + \")\";
}

}  // namespace kw_build
")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
