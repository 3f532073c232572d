# Tallymere: the inventory document reader (current and version-1 documents), with what the
# program does with a document once it is open.
zv_add_fuzzer(NAME tallymere_document_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tallymere_document_fuzz.cpp
              LIBS tallymere_core)
