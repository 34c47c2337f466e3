# The build plan and its writers (-compdb, -graph): plain data in, files out, so they build and
# test apart from the make engine that fills the plan.
add_library(zelkc_make_plan STATIC
  ${CMAKE_CURRENT_LIST_DIR}/build_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compdb_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graph_writer.cpp
)
target_link_libraries(zelkc_make_plan PUBLIC zelkc_platform zelkc_core)

zelkc_add_tests(zelkc_make_plan_tests LIBS zelkc_make_plan zelkc_platform_fake SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/build_plan_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compdb_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graph_writer_test.cpp
)
