# Lorestash: loading, searching and saving a large knowledge base, against plain file reading and
# writing of the same bytes. Its first window is measured with the others' in first_window.cmake.
zv_add_benchmark(NAME bench_lorestash SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lorestash_bench.cpp
                 LIBS lorestash_core zv_platform)
