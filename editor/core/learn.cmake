# The learned choices of the conversion: a screen-free store and its test.
# Included from the editor's core and, until that exists, from the tests of
# kanjicode; the guard keeps the targets single.
include_guard(GLOBAL)
add_library(kobri_learn STATIC ${CMAKE_CURRENT_LIST_DIR}/learn.cpp)
target_include_directories(kobri_learn PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(test_learn ${CMAKE_SOURCE_DIR}/tests/editor/core/test_learn.cpp)
target_include_directories(test_learn PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(test_learn PRIVATE kobri_learn atomicfile GTest::gtest_main)
gtest_discover_tests(test_learn)
