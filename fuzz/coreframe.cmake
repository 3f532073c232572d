# ZelvoxCoreFrame: the tree node as a document reads it from a keyed archive.
zv_add_fuzzer(NAME coreframe_node_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/coreframe_node_fuzz.cpp
              LIBS ZelvoxCoreFrame)
