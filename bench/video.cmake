# The video test on the host: the teletype's interrupt path from 16-bit code against a call from
# C++, the direct test against memset, and the whole measured work with the terminal frontend
# against none.
kw_code16(video_bench_sources ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/video_bench_teletype.S)
add_executable(video_bench ${video_bench_sources})
target_link_libraries(video_bench PRIVATE zorab24_run kw_common kw_platform)
