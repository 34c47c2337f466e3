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
# The tests run against fake_platform_t; the shared test loop links only zelkc_builtins, so
# add the fake once that loop has made the target.
if(ZELKC_TESTS)
  cmake_language(DEFER CALL target_link_libraries zelkc_builtins_sys_tests PRIVATE
                 zelkc_platform_fake)
endif()
