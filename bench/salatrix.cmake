# Salatrix: prayer times against the adhan package on node (bench/salatrix_peers) in the same
# run, a year of a few cities, month tables, and queries and index building on the shipped atlas.
zv_add_benchmark(NAME bench_salatrix SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/salatrix_bench.cpp LIBS salatrix_atlas)
if(TARGET bench_salatrix)
  add_dependencies(bench_salatrix salatrix_shipped_atlas)
  target_compile_definitions(bench_salatrix PRIVATE SALATRIX_SHIPPED_ATLAS_DIR="${SALATRIX_SHIPPED_ATLAS_DIR}"
                             SALATRIX_PEERS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/salatrix_peers")
endif()
