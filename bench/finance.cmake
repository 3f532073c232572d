zv_add_benchmark(NAME bench_finance SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/finance_bench.cpp LIBS zv_finance)
