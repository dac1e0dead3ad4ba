# The disk tests' calls on the host beside the bare system calls that do the same: INT 25h against
# pread with O_DIRECT, ZORAB23's five file operations against the same calls made bare, an INT 13h
# seek against one bare uncached read.
add_executable(disk_bench ${CMAKE_CURRENT_LIST_DIR}/disk_bench.cpp)
target_link_libraries(disk_bench PRIVATE zorab23_run kw_common kw_platform)
target_include_directories(disk_bench PRIVATE ${PROJECT_SOURCE_DIR}/disk/ZORAB23)
