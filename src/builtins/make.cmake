# The make_ and cpp_ families: the make engine and the C/C++ include analyser.
list(APPEND ZELKC_BUILTINS_SOURCES make.cpp cpp_deps.cpp cpp_read_ahead.cpp cpp_reader.cpp)
list(APPEND ZELKC_BUILTINS_TEST_GROUPS make)
set(ZELKC_BUILTINS_TESTS_make
  make_test.cpp
  cpp_reader_test.cpp
  cpp_deps_test.cpp)
