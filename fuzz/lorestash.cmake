# Lorestash: the knowledge base file and the template file.
zv_add_fuzzer(NAME lorestash_kb_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lorestash_kb_fuzz.cpp LIBS lorestash_core)
zv_add_fuzzer(NAME lorestash_templates_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lorestash_templates_fuzz.cpp
              LIBS lorestash_core)
