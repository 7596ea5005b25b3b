# pellanor_test(NAME SOURCES... LIBS ...): one GoogleTest executable registered with ctest.
# Tests get a private state root under the build folder, so nothing touches the machine.
function(pellanor_test name)
  cmake_parse_arguments(PT "" "RESOURCE_LOCK" "SOURCES;LIBS;RUN_SERIAL" ${ARGN})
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
  # Tests whose aim is a moment (a kill some milliseconds after an event) run alone: on a machine
  # that runs many other tests meanwhile, the moment they aim at comes late.
  if(PT_RUN_SERIAL)
    set(serial_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_run_serial.cmake")
    set(serial_text "")
    foreach(test IN LISTS PT_RUN_SERIAL)
      string(APPEND serial_text "set_tests_properties(\"${test}\" PROPERTIES RUN_SERIAL TRUE)\n")
    endforeach()
    file(WRITE "${serial_file}" "${serial_text}")
    # Read after the discovered tests' own file, which names them.
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${serial_file}")
  endif()
endfunction()
