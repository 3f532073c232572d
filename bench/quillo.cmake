# Quillo: building and recomputing the amortization schedule; solving and saving a loan, in
# process and as the "quillo solve" command.
zv_add_benchmark(NAME bench_quillo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quillo_bench.cpp LIBS quillo_document)
if(TARGET bench_quillo)
  add_dependencies(bench_quillo quillo)
  target_compile_definitions(bench_quillo PRIVATE QUILLO_BIN="$<TARGET_FILE:quillo>")
endif()
