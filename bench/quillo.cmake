# Quillo: building and recomputing the amortization schedule.
zv_add_benchmark(NAME bench_quillo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quillo_bench.cpp LIBS quillo_document)
