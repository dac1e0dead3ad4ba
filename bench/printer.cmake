# Bytes a second into a file sink through INT 17h and through the services' printer channel,
# against a bare write of the same bytes.
add_executable(printer_bench ${CMAKE_CURRENT_LIST_DIR}/printer_bench.cpp)
target_link_libraries(printer_bench PRIVATE kw_services kw_platform)
