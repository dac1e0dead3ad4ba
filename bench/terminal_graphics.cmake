# One graphics frame drawn on a terminal as sixels against a bare sixel encode of the same picture.
add_executable(terminal_graphics_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_graphics_bench.cpp)
target_link_libraries(terminal_graphics_bench PRIVATE kw_platform)
