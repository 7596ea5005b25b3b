# pellanor_test(NAME SOURCES... LIBS ...): one GoogleTest executable registered with ctest.
# Tests get a private state root under the build folder, so nothing touches the machine.
function(pellanor_test name)
  cmake_parse_arguments(PT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE ${PT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "PELLANOR_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
    DISCOVERY_TIMEOUT 60)
endfunction()
