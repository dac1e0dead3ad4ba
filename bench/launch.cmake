# An outside program started through DOS's load and execute, beside a bare posix_spawn of it.
add_executable(launch_bench ${CMAKE_CURRENT_LIST_DIR}/launch_bench.cpp)
target_link_libraries(launch_bench PRIVATE zorabxt_run kw_common kw_platform)
