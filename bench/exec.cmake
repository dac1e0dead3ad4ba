# Program execution on the host, and the speed test's loops on the native engine beside plain host loops.
add_executable(exec_bench ${CMAKE_CURRENT_LIST_DIR}/exec_bench.cpp)
if(KW_X86_64)
  target_sources(exec_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/exec_bench_loops.S)  # 64-bit x86 code
endif()
target_link_libraries(exec_bench PRIVATE zorab21_run kw_common kw_platform)
target_compile_definitions(exec_bench PRIVATE KW_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
add_dependencies(exec_bench zorab21a)
