# The make_ and cpp_ families: the make engine and the C/C++ include analyser.
list(APPEND ZELKC_BUILTINS_SOURCES make.cpp cpp_deps.cpp cpp_reader.cpp)
# The engine's tests run against the fake platform, so this group links it itself rather
# than through ZELKC_BUILTINS_TEST_GROUPS.
zelkc_add_tests(zelkc_builtins_make_tests LIBS zelkc_builtins zelkc_platform_fake SOURCES
  make_test.cpp
  cpp_reader_test.cpp
  cpp_deps_test.cpp)
