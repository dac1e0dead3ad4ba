# The native engine's round trips: a call into 16-bit code and back, and a service interrupt.
add_executable(native_bench ${CMAKE_CURRENT_LIST_DIR}/native_bench.cpp)
target_link_libraries(native_bench PRIVATE kw_platform)
