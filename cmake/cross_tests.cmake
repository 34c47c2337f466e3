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

# Every Wine start goes through setarch -R, with address-space randomization off. Wine as Debian
# packages it has no preloader, which would keep the addresses Windows programs need free
# before the dynamic loader maps anything; with randomization the loader now and then takes the
# address of the shared user data, and Wine exits with status 1 before the program starts, not
# saying why under WINEDEBUG=-all ("failed to map the shared user data": about one start in ten
# thousand, so a few runs of the suite in a hundred failed somewhere). Without randomization
# the layout is the same at every start, and that address stays free.
find_program(ZELKC_SETARCH setarch)
if(ZELKC_SETARCH)
  execute_process(COMMAND ${ZELKC_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R true
                  RESULT_VARIABLE ZELKC_SETARCH_REFUSED OUTPUT_QUIET ERROR_QUIET)
endif()
if(ZELKC_SETARCH AND NOT ZELKC_SETARCH_REFUSED)
  set(ZELKC_WINE_STARTER ${CMAKE_BINARY_DIR}/wine)
  file(WRITE ${ZELKC_WINE_STARTER}
       "#!/bin/sh\n# Wine without address-space randomization (cmake/cross_tests.cmake says why).\n"
       "exec \"${ZELKC_SETARCH}\" ${CMAKE_HOST_SYSTEM_PROCESSOR} -R \"${CMAKE_CROSSCOMPILING_EMULATOR}\" \"$@\"\n")
  file(CHMOD ${ZELKC_WINE_STARTER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # The test programs, the end-to-end runner and the prefix's setup all start Wine through it.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELKC_WINE_STARTER})
else()
  message(WARNING "setarch -R is not available or not allowed here: Wine will now and then "
                  "fail to start a test program (status 1, no message)")
endif()
set(ZELKC_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# The server stays up for the whole run (-p) and the prefix's own processes start from
# wineboot, all with their output sent away: a program that inherits a test's output pipe
# would keep CTest waiting for the pipe long after the test has ended. A prefix left by a run
# that never got to its cleanup (interrupted, timed out) has its server stopped first, or the
# server would stay up for good once its prefix is gone.
add_test(NAME wine_prefix_setup
         COMMAND sh -c "(test ! -d \"$1\" || WINEPREFIX=\"$1\" \"$3\" -k >/dev/null 2>&1 || true) && rm -rf \"$1\" && mkdir -p \"$1\" && export WINEPREFIX=\"$1\" WINEDEBUG=-all && \"$3\" -p >/dev/null 2>&1 </dev/null && \"$2\" wineboot -i >/dev/null 2>&1 </dev/null"
                 sh ${ZELKC_WINE_PREFIX} ${CMAKE_CROSSCOMPILING_EMULATOR} ${ZELKC_WINESERVER})
add_test(NAME wine_prefix_cleanup
         COMMAND sh -c "WINEPREFIX=\"$1\" \"$2\" -k; rm -rf \"$1\""
                 sh ${ZELKC_WINE_PREFIX} ${ZELKC_WINESERVER})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
# zelkc_test_properties gives these to every test that runs a built program.
set(ZELKC_TEST_ENVIRONMENT "WINEPREFIX=${ZELKC_WINE_PREFIX}" "WINEDEBUG=-all")
set(ZELKC_TEST_FIXTURES wine_prefix)
# zelkc.exe as a command that tests written for a POSIX program can start: a script that hands
# its arguments to zelkc.exe through Wine (in the prefix that the test's environment names).
set(ZELKC_WINE_LAUNCHER ${CMAKE_BINARY_DIR}/zelkc-wine)
file(GENERATE OUTPUT ${ZELKC_WINE_LAUNCHER}
     CONTENT "#!/bin/sh\nexec \"${CMAKE_CROSSCOMPILING_EMULATOR}\" \"$<TARGET_FILE:zelkc>\" \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
