# The Debian package, made by CPack (`cmake --build build --target package`): the programs and
# the files they read beside themselves in /usr/lib/kestrelwick/ (where they find one another),
# kestrelwick in /usr/bin as a link into it, the manual pages, the configuration example and the
# copyright file. The libraries it needs are found by dpkg-shlibdeps.
set(KW_PROGRAM_DIR lib/kestrelwick)

# kestrelwick finds the programs beside its own executable, which a link in /usr/bin resolves to.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
file(CREATE_LINK ../${KW_PROGRAM_DIR}/kestrelwick ${PROJECT_BINARY_DIR}/package/kestrelwick SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/package/kestrelwick DESTINATION bin)

# Manual pages compressed as Debian installs them (-n: no name or time, so the same page gives
# the same bytes).
set(man_pages)
foreach(page kestrelwick.1 kestrelwick-programs.7)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  set(compressed ${PROJECT_BINARY_DIR}/package/${page}.gz)
  add_custom_command(OUTPUT ${compressed} COMMAND gzip -9nc ${source} > ${compressed} DEPENDS ${source} VERBATIM)
  install(FILES ${compressed} DESTINATION share/man/man${section})
  list(APPEND man_pages ${compressed})
endforeach()
add_custom_target(kw_man_pages ALL DEPENDS ${man_pages})

install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION share/doc/kestrelwick)
install(FILES ${PROJECT_SOURCE_DIR}/docs/kestrelwick-pc.conf DESTINATION share/doc/kestrelwick/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrelwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kestrelwick Laboratory Benchmark Series on its own PC")
# Below the summary line; CPack indents each line as the control file's field wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The test-laboratory programs of a 1980s computer magazine, on Linux: small DOS programs that
time a PC's processor, coprocessor, memory, disks and video, evaluate a colour display by eye
and test printers, on the suite's own stand-in for DOS, the BIOS and the hardware, which maps
every service onto the real machine. kestrelwick runs the timed tests without a person and
keeps their results in an SQLite or PostgreSQL archive.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrelwick Laboratory <lab@kestrelwick.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, so dpkg-shlibdeps cannot know them: the window's 8x8 console font and the
# monospace face the virtual printer draws its pages in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux, fonts-dejavu-core")
# Test 12 starts a BASIC interpreter the user names; this one runs ZORAB12.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bwbasic")
set(CPACK_STRIP_FILES ON)
include(CPack)
