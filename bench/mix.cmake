# The instruction mix on both engines, and zorab28's start-up to its banner.
add_executable(mix_bench ${CMAKE_CURRENT_LIST_DIR}/mix_bench.cpp)
target_link_libraries(mix_bench PRIVATE zorab28_run kw_pty)
target_compile_definitions(mix_bench PRIVATE KW_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
add_dependencies(mix_bench zorab28)
