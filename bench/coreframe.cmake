zv_add_benchmark(NAME bench_coreframe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/coreframe_bench.cpp LIBS ZelvoxCoreFrame)
