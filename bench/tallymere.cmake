# Tallymere: totalling and exporting a large inventory.
zv_add_benchmark(NAME bench_tallymere SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tallymere_bench.cpp LIBS tallymere_core)
# Tallymere: opening and saving documents of 1000, 10000 and 100000 assets.
zv_add_benchmark(NAME bench_tallymere_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tallymere_files_bench.cpp
                 LIBS tallymere_core)
# The same inventory written as a document, for tallymere_files.sh's whole-program figures.
if(ZV_BUILD_BENCHMARKS)
  add_executable(tallymere_make_inventory ${CMAKE_CURRENT_SOURCE_DIR}/tallymere_make_inventory.cpp)
  target_link_libraries(tallymere_make_inventory PRIVATE tallymere_core)
endif()
