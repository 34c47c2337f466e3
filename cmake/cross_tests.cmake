# Tests of a cross build: GoogleTest compiled from Debian's sources (package googletest) with
# the cross compiler, and every test run in one Wine prefix that a fixture makes fresh in the
# build folder and takes down at the end, so no test touches the user's own.
set(ZELKC_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
    "GoogleTest sources to build with the cross compiler")
if(NOT EXISTS ${ZELKC_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${ZELKC_GTEST_SOURCE_DIR} "
                      "(apt-get install googletest, or set ZELKC_GTEST_SOURCE_DIR)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZELKC_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its warnings are not ours to chase (and -Werror applies to every folder).
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "the tests of a cross build need an emulator (wine64 not found)")
endif()
find_program(ZELKC_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine REQUIRED)
set(ZELKC_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# The server stays up for the whole run (-p) and the prefix's own processes start from
# wineboot, all with their output sent away: a program that inherits a test's output pipe
# would keep CTest waiting for the pipe long after the test has ended.
add_test(NAME wine_prefix_setup
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && export WINEPREFIX=\"$1\" WINEDEBUG=-all && \"$3\" -p >/dev/null 2>&1 </dev/null && \"$2\" wineboot -i >/dev/null 2>&1 </dev/null"
                 sh ${ZELKC_WINE_PREFIX} ${CMAKE_CROSSCOMPILING_EMULATOR} ${ZELKC_WINESERVER})
add_test(NAME wine_prefix_cleanup
         COMMAND sh -c "WINEPREFIX=\"$1\" \"$2\" -k; rm -rf \"$1\""
                 sh ${ZELKC_WINE_PREFIX} ${ZELKC_WINESERVER})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
# zelkc_test_properties gives these to every test that runs a built program.
set(ZELKC_TEST_ENVIRONMENT "WINEPREFIX=${ZELKC_WINE_PREFIX}" "WINEDEBUG=-all")
set(ZELKC_TEST_FIXTURES wine_prefix)

# Unit tests that cannot hold on Windows, left out by name:
# - the failed-write test writes to /dev/full, a device Windows does not have;
# - the include analyser's tests expect the POSIX normal form ('/', case kept); they are to
#   take the Windows one (backslashes, lower case) together with the analyser itself.
#   TODO: drop this filter when the analyser uses normal_form_char.
set(ZELKC_GTEST_FILTER_zelkc_builtins_io_tests "-IoTest.FailedWritesAreReportedInTheResult")
set(ZELKC_GTEST_FILTER_zelkc_builtins_make_tests "-CppDepsTest.*")
