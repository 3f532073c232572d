# Salatrix's atlas search field: a keystroke through the preferences window's search field and
# list over the full shipped atlas (the user's wait), against the atlas query alone (the baseline).
zv_add_benchmark(NAME bench_salatrix_ui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/salatrix_ui_bench.cpp
    LIBS salatrix_ui Qt6::Test)
if(TARGET bench_salatrix_ui)
  add_dependencies(bench_salatrix_ui salatrix_shipped_atlas)
  target_compile_definitions(bench_salatrix_ui PRIVATE SALATRIX_SHIPPED_ATLAS_DIR="${SALATRIX_SHIPPED_ATLAS_DIR}")
endif()
