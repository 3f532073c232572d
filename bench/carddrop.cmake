# Carddrop: exporting 10000, 30000 and 100000 generated contacts from one vCard file, end to end
# with "carddrop export", against the same export by a peer written on python3-vobject; and the
# reader and file text alone, in process.
zv_add_benchmark(NAME bench_carddrop SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/carddrop_bench.cpp LIBS carddrop_core)
if(TARGET bench_carddrop)
  add_dependencies(bench_carddrop carddrop)
  target_compile_definitions(bench_carddrop PRIVATE CARDDROP_BIN="$<TARGET_FILE:carddrop>"
                             CARDDROP_PEER="${CMAKE_CURRENT_SOURCE_DIR}/carddrop_vobject_peer.py")
endif()
