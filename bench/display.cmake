# The instruction mix with the terminal frontend presenting to a pseudo-terminal against the
# same with no frontend.
add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
target_link_libraries(display_bench PRIVATE zorab28_run)
