# Lorestash: loading, searching and saving a large knowledge base, against plain file reading and
# writing of the same bytes; the desktop program's first window against a plain Qt window.
zv_add_benchmark(NAME bench_lorestash SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lorestash_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/start.h LIBS lorestash_ui lorestash_core zv_platform)
if(TARGET bench_lorestash)
  if(NOT TARGET hello_window)
    add_executable(hello_window ${CMAKE_CURRENT_SOURCE_DIR}/hello_window.cpp)
    target_link_libraries(hello_window PRIVATE zv_platform_ui Qt6::Widgets)
  endif()
  add_dependencies(bench_lorestash lorestash hello_window)
endif()
