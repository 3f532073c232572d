# Start to first frame of the desktop programs' first windows on an X server of its own (Xvfb), against a Qt
# hello-world window started the same way in the same run.
if(ZV_BUILD_BENCHMARKS)
  add_executable(bench_hello_window_program ${CMAKE_CURRENT_SOURCE_DIR}/hello_window.cpp)
  target_link_libraries(bench_hello_window_program PRIVATE Qt6::Widgets)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZV_XCB REQUIRED IMPORTED_TARGET xcb)
endif()
zv_add_benchmark(NAME bench_first_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/first_window_bench.cpp
    LIBS PkgConfig::ZV_XCB Qt6::Core)
if(TARGET bench_first_window)
  add_dependencies(bench_first_window bench_hello_window_program quillo tallymere salatrix lorestash carddrop)
  target_compile_definitions(bench_first_window PRIVATE
    HELLO_WINDOW_PROGRAM="$<TARGET_FILE:bench_hello_window_program>"
    QUILLO_PROGRAM="$<TARGET_FILE:quillo>"
    TALLYMERE_PROGRAM="$<TARGET_FILE:tallymere>"
    SALATRIX_PROGRAM="$<TARGET_FILE:salatrix>"
    LORESTASH_PROGRAM="$<TARGET_FILE:lorestash>"
    CARDDROP_PROGRAM="$<TARGET_FILE:carddrop>")
endif()
