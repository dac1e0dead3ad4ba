# The memory test on the host: the EMS map call beside a bare mmap, and one 64-byte access in
# each kind of memory through ZORAB20's own loops.
add_executable(memory_bench ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp)
target_link_libraries(memory_bench PRIVATE zorab20_run kw_common kw_platform)
