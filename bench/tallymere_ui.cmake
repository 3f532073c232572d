# Tallymere's document window with a large inventory: choosing an asset and typing into one of its
# fields, which recomputes its current value and redraws the four charts.
zv_add_benchmark(NAME bench_tallymere_ui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tallymere_ui_bench.cpp
    LIBS tallymere_ui zv_platform_fakes Qt6::Test)
