# Tallymere: opening, saving, totalling and exporting a large inventory.
zv_add_benchmark(NAME bench_tallymere SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tallymere_bench.cpp LIBS tallymere_core)
