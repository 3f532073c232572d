# Salatrix: a year of prayer times for a few cities (with the day's shared searches remembered,
# against the six rules computed one by one), and queries and index building on the shipped atlas.
zv_add_benchmark(NAME bench_salatrix SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/salatrix_bench.cpp LIBS salatrix_atlas)
if(TARGET bench_salatrix)
  add_dependencies(bench_salatrix salatrix_shipped_atlas)
  target_compile_definitions(bench_salatrix PRIVATE SALATRIX_SHIPPED_ATLAS_DIR="${SALATRIX_SHIPPED_ATLAS_DIR}")
endif()
