# The sys_, str_, utime_ families, the file searches and the command runner.
list(APPEND ZELKC_BUILTINS_SOURCES
  command_runner.cpp
  file_search.cpp
  path_names.cpp
  str.cpp
  sys.cpp
  time_text.cpp
  utime.cpp
  wildcard_mask.cpp)
list(APPEND ZELKC_BUILTINS_TEST_GROUPS sys)
set(ZELKC_BUILTINS_TESTS_sys
  file_search_test.cpp
  path_names_test.cpp
  str_test.cpp
  sys_test.cpp
  time_text_test.cpp
  wildcard_mask_test.cpp)
