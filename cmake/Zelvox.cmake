# Helpers shared by every folder of the suite.

set(ZV_TEST_ROOT ${CMAKE_BINARY_DIR}/test-home)
set(ZV_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

# zv_add_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [GTEST] [XVFB [SCREEN WxH]] [DATA dir])
# Builds one test program and registers it with CTest. Every test runs with its own
# empty HOME and XDG folders, so nothing a test writes reaches the developer's files,
# and with the offscreen Qt platform unless XVFB asks for a real X server (1280x1024 unless
# SCREEN sets its size).
function(zv_add_test)
  cmake_parse_arguments(T "GTEST;XVFB" "NAME;SCREEN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024)
  endif()
  if(NOT ZV_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  if(T_GTEST)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE ZV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set(home ${ZV_TEST_ROOT}/${T_NAME})
  if(T_XVFB)
    # An authority file of its own: xvfb-run's default (./.Xauthority) would be shared by every
    # X test of the folder running at the same time, and one would lock the other out.
    add_test(NAME ${T_NAME} COMMAND xvfb-run -a -f ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.Xauthority
                                    -s "-screen 0 ${T_SCREEN}x24" $<TARGET_FILE:${T_NAME}>)
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/run;${platform};LANG=C.UTF-8;TZ=America/New_York;${ZV_SANITIZER_ENV}"
    FIXTURES_REQUIRED zv_test_home)
endfunction()

if(ZV_BUILD_TESTS AND NOT TEST zv_make_test_home)
  add_test(NAME zv_make_test_home COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZV_TEST_ROOT})
  set_tests_properties(zv_make_test_home PROPERTIES FIXTURES_SETUP zv_test_home)
endif()

# zv_add_fuzzer(NAME name SOURCES a.cpp ... [LIBS lib ...])
# The source defines LLVMFuzzerTestOneInput. A replay program that feeds it every file of
# fuzz/corpus/<name>/ is always built and registered as a test; with ZV_BUILD_FUZZERS and
# clang the libFuzzer program <name> is built too.
function(zv_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  if(ZV_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
  if(ZV_BUILD_TESTS)
    add_executable(${F_NAME}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay ${corpus})
    set_tests_properties(${F_NAME}_replay PROPERTIES
      ENVIRONMENT "HOME=${ZV_TEST_ROOT}/${F_NAME};QT_QPA_PLATFORM=offscreen;${ZV_SANITIZER_ENV}"
      FIXTURES_REQUIRED zv_test_home)
  endif()
endfunction()

# zv_add_benchmark(NAME name SOURCES a.cpp ... [LIBS lib ...])
function(zv_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ZV_BUILD_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
