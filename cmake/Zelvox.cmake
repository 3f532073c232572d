# Helpers shared by every folder of the suite.

include(${CMAKE_CURRENT_LIST_DIR}/ZelvoxInstall.cmake)

set(ZV_TEST_ROOT ${CMAKE_BINARY_DIR}/test-home)
set(ZV_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

# What a test that starts the web engine (QtWebEngine) adds to its environment: the engine needs
# a real display (XVFB) and, as root, runs only without its sandbox. Chromium's own allocations are
# not the suite's leaks, and Chromium frees some objects with the size of their base class and
# reads strings past their ends, which the sanitizer would stop at.
set(ZV_WEB_ENGINE_TEST_ENV
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1:strict_string_checks=0:new_delete_type_mismatch=0")

# zv_test_environment(VAR NAME [XVFB])
# The environment every test of the suite runs in: its own empty HOME and XDG folders under
# build/<preset>/test-home/NAME, so nothing a test writes reaches the developer's files; the
# offscreen Qt platform (xcb on the X server that XVFB starts); one locale and time zone; the
# sanitizers' settings.
function(zv_test_environment var name)
  cmake_parse_arguments(E "XVFB" "" "" ${ARGN})
  set(home ${ZV_TEST_ROOT}/${name})
  if(E_XVFB)
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  set(${var}
      "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/run;${platform};LANG=C.UTF-8;TZ=America/New_York;${ZV_SANITIZER_ENV}"
      PARENT_SCOPE)
endfunction()

# zv_add_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [GTEST] [XVFB [SCREEN WxH]] [BUS] [PREFIX cmd ...] [ARGS arg ...])
# Builds one test program and registers it with CTest, in the environment above. XVFB runs it
# on a real X server (1280x1024 unless SCREEN sets its size), BUS on a D-Bus session of its own
# (dbus-run-session); PREFIX goes in front of the program (an interpreter that drives it), ARGS
# after it.
function(zv_add_test)
  cmake_parse_arguments(T "GTEST;XVFB;BUS" "NAME;SCREEN" "SOURCES;LIBS;PREFIX;ARGS" ${ARGN})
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
  set(runner)
  set(xvfb)
  if(T_XVFB)
    set(runner xvfb-run -a -f ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.Xauthority -s "-screen 0 ${T_SCREEN}x24")
    set(xvfb XVFB)
  endif()
  if(T_BUS)
    list(APPEND runner dbus-run-session --)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${runner} ${T_PREFIX} $<TARGET_FILE:${T_NAME}> ${T_ARGS})
  zv_test_environment(environment ${T_NAME} ${xvfb})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${environment}" FIXTURES_REQUIRED zv_test_home)
endfunction()

# zv_add_command_test(NAME name PROGRAM target [STATUS code] [OUTPUT regex] ARGS arg ...)
# Runs one of the suite's programs as the user runs it, in the test environment, and checks both
# what it prints (standard output and error together) and how it ends: a matching output followed
# by a crash is a failure. STATUS defaults to 0, OUTPUT to anything.
function(zv_add_command_test)
  cmake_parse_arguments(C "" "NAME;PROGRAM;STATUS;OUTPUT" "ARGS" ${ARGN})
  if(NOT ZV_BUILD_TESTS)
    return()
  endif()
  if(NOT DEFINED C_STATUS)
    set(C_STATUS 0)
  endif()
  add_test(NAME ${C_NAME}
           COMMAND sh -c "\"$0\" \"$@\" 2>&1; echo \"exit status $?\"" $<TARGET_FILE:${C_PROGRAM}> ${C_ARGS})
  zv_test_environment(environment ${C_NAME})
  set_tests_properties(${C_NAME} PROPERTIES
    ENVIRONMENT "${environment}"
    PASS_REGULAR_EXPRESSION "${C_OUTPUT}.*exit status ${C_STATUS}\n$"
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
    zv_test_environment(environment ${F_NAME}_replay)
    set_tests_properties(${F_NAME}_replay PROPERTIES
      ENVIRONMENT "${environment}"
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
