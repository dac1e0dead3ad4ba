# The floating-point workload: one pass on the host's x87 and on the emulator, and their ratio.
add_executable(fpu_bench ${CMAKE_CURRENT_LIST_DIR}/fpu_bench.cpp)
target_link_libraries(fpu_bench PRIVATE zorab29a_run)
