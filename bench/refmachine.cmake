# The reference machines' times against the reference table, from the programs themselves.
add_executable(refmachine_bench ${CMAKE_CURRENT_LIST_DIR}/refmachine_bench.cpp)
target_include_directories(refmachine_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(refmachine_bench PRIVATE KW_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
add_dependencies(refmachine_bench zorab28 zorab21 zorab21a)
