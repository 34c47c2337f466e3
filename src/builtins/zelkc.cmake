# The zelkc_ family: script arguments, recorded command line, main file, exit code.
list(APPEND ZELKC_BUILTINS_SOURCES zelkc.cpp)
list(APPEND ZELKC_BUILTINS_TEST_GROUPS zelkc)
set(ZELKC_BUILTINS_TESTS_zelkc zelkc_test.cpp)
