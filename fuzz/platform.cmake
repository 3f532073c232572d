zv_add_fuzzer(NAME preferences_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preferences_fuzz.cpp LIBS zv_platform)
zv_add_fuzzer(NAME calendardate_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calendardate_fuzz.cpp LIBS zv_platform)
