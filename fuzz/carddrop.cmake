# Carddrop reads vCard files from anywhere: the tolerant reader and the file text built from it.
zv_add_fuzzer(NAME vcard_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vcard_fuzz.cpp LIBS carddrop_core)
