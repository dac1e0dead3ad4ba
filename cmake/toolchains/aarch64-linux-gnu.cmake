# Cross-build for arm64 Linux with Debian's aarch64-linux-gnu toolchain and the arm64 libraries of
# Debian's multiarch packages (dpkg --add-architecture arm64):
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# The build's tests run under qemu-user: CTest and gtest_discover_tests start each test program
# through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KW_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KW_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KW_TARGET_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${KW_TARGET_TRIPLE}-gcc)

# The arm64 libraries and headers live in Debian's multiarch directories of the build machine
# (/usr/lib/aarch64-linux-gnu, /usr/include/aarch64-linux-gnu); the headers that are the same on
# every architecture stay in /usr/include. Programs come from the build machine, libraries and
# headers never from its own architecture.
set(CMAKE_FIND_ROOT_PATH /usr/${KW_TARGET_TRIPLE})
set(CMAKE_LIBRARY_ARCHITECTURE ${KW_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config reads only the arm64 .pc files (and the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KW_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# qemu-user runs the arm64 programs on this machine, with the arm64 dynamic loader and libraries
# of the multiarch packages (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu), as the
# kernel's binfmt_misc entry for qemu does for the programs that the tests start.
find_program(KW_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(KW_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KW_QEMU_AARCH64})
endif()

# Debian's libpq-dev is not Multi-Arch: same (installing its arm64 package would remove the build
# machine's own), so the arm64 build links the arm64 run-time library (libpq5:arm64) by its file
# and reads the build machine's libpq headers, which are the same on every 64-bit Linux.
if(NOT EXISTS /usr/lib/${KW_TARGET_TRIPLE}/libpq.so AND EXISTS /usr/lib/${KW_TARGET_TRIPLE}/libpq.so.5)
  set(PostgreSQL_LIBRARY /usr/lib/${KW_TARGET_TRIPLE}/libpq.so.5 CACHE FILEPATH "the arm64 libpq")
endif()
