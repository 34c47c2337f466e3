# The io_ built-ins, and the list of every family handed to the registry.
list(APPEND ZELKC_BUILTINS_SOURCES io.cpp)
list(APPEND ZELKC_BUILTINS_TEST_GROUPS io)
set(ZELKC_BUILTINS_TESTS_io io_test.cpp)
