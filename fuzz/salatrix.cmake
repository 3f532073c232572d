# Salatrix's readers of outside data: the atlas files and the preference values.
zv_add_fuzzer(NAME salatrix_atlas_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/salatrix_atlas_fuzz.cpp LIBS salatrix_atlas)
zv_add_fuzzer(NAME salatrix_prefs_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/salatrix_prefs_fuzz.cpp LIBS salatrix_app)
