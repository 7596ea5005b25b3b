# pellanor_test(NAME SOURCES... LIBS ...): one GoogleTest executable registered with ctest.
# Tests get a private state root under the build folder, so nothing touches the machine.
function(pellanor_test name)
  cmake_parse_arguments(PT "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE ${PT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Fortified glibc (the hardening flags) marks calls such as seteuid() whose result a test may
  # leave to its later checks; the programs keep the warning.
  if(PELLANOR_HARDENING AND NOT PELLANOR_SANITIZE)
    target_compile_options(${name} PRIVATE -Wno-unused-result)
  endif()
  set(properties ENVIRONMENT "PELLANOR_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  # Tests that share something of the whole machine (such as its reserved ports) run one at a time.
  if(PT_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${PT_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()
