# Quillo: the loan document reader, with what opening a document does after reading it.
zv_add_fuzzer(NAME quillo_document_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quillo_document_fuzz.cpp
              LIBS quillo_document)
