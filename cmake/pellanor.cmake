# pellanor_gtest_headers(TARGET [HEADERS HEADER...] [LIBS LIBRARY...]): a test program that
# includes GoogleTest compiles it, the standard headers most tests use and the given ones
# (<QWidget>, say) once instead of in each of its files; and every test program with the same
# headers and libraries (LIBS: those that change the flags, as Qt's do) uses the same compiled
# headers, made once for all of them in a small program of their own.
function(pellanor_gtest_headers target)
  cmake_parse_arguments(GH "" "" "HEADERS;LIBS" ${ARGN})
  string(MD5 key "${GH_HEADERS};${GH_LIBS}")
  string(SUBSTRING "${key}" 0 8 key)
  set(holder pellanor_test_headers_${key})
  if(NOT TARGET ${holder})
    set(headers)
    foreach(header IN ITEMS gtest/gtest.h algorithm chrono cstdint filesystem fstream functional map memory optional
        set string string_view thread vector ${GH_HEADERS})
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
    endforeach()
    add_executable(${holder} ${PROJECT_SOURCE_DIR}/testing/test_headers_holder.cpp)
    target_link_libraries(${holder} PRIVATE GTest::gtest ${GH_LIBS})
    target_precompile_headers(${holder} PRIVATE ${headers})
    pellanor_test_compile_flags(${holder})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
  pellanor_test_compile_flags(${target})
endfunction()

# The flags every test program and the holders of their compiled headers share: the headers are
# used only where they were compiled with the same ones.
function(pellanor_test_compile_flags target)
  set_target_properties(${target} PROPERTIES PELLANOR_TEST_CODE ON)
  # A compiled header that does not fit is said, not silently replaced by a slow compile.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  # Fortified glibc (the hardening flags) marks calls such as seteuid() whose result a test may
  # leave to its later checks; the programs keep the warning.
  if(PELLANOR_HARDENING AND NOT PELLANOR_SANITIZE)
    target_compile_options(${target} PRIVATE -Wno-unused-result)
  endif()
  # ccache keeps what a precompiled header compiled only when told to trust the header's macros
  # and time stamps; otherwise it compiles these files anew every time.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# pellanor_single_tests(TARGET [RUN_SERIAL TESTS...] [UNLOCKED TESTS...] [COST Suite.Test=SECONDS...]):
# properties of single tests that gtest_discover_tests found in TARGET, in a file that ctest reads
# after the discovered tests' own, which names them.
function(pellanor_single_tests target)
  cmake_parse_arguments(ST "" "" "RUN_SERIAL;UNLOCKED;COST" ${ARGN})
  set(text "")
  # Tests of a program whose tests share a lock that touch nothing the lock guards run beside
  # the others.
  foreach(test IN LISTS ST_UNLOCKED)
    string(APPEND text "set_tests_properties(\"${test}\" PROPERTIES RESOURCE_LOCK \"\")\n")
  endforeach()
  # Tests whose aim is a moment (a kill some milliseconds after an event) run alone: on a machine
  # that runs many other tests meanwhile, the moment they aim at comes late.
  foreach(test IN LISTS ST_RUN_SERIAL)
    string(APPEND text "set_tests_properties(\"${test}\" PROPERTIES RUN_SERIAL TRUE)\n")
  endforeach()
  # Tests that take long start first, so that the suite does not wait for them at its end:
  # ctest starts the costliest first.
  foreach(entry IN LISTS ST_COST)
    if(NOT entry MATCHES "^(.+)=([0-9]+)$")
      message(FATAL_ERROR "${target}: COST ${entry} is not Suite.Test=SECONDS")
    endif()
    string(APPEND text "set_tests_properties(\"${CMAKE_MATCH_1}\" PROPERTIES COST ${CMAKE_MATCH_2})\n")
  endforeach()
  if(text)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_single_tests.cmake")
    file(WRITE "${file}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
  endif()
endfunction()

# pellanor_test(NAME SOURCES... LIBS ... [PCH_LIBS ...] [RESOURCE_LOCK NAME [UNLOCKED TESTS...]]
#               [RUN_SERIAL TESTS...] [COST Suite.Test=SECONDS...]): one GoogleTest executable
# registered with ctest.
# PCH_LIBS: those of LIBS that change the compile flags (Qt's), see pellanor_gtest_headers.
# Tests get a private state root under the build folder, so nothing touches the machine.
function(pellanor_test name)
  cmake_parse_arguments(PT "" "RESOURCE_LOCK" "SOURCES;LIBS;PCH_LIBS;RUN_SERIAL;UNLOCKED;COST" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE ${PT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  pellanor_gtest_headers(${name} LIBS ${PT_PCH_LIBS})
  set(properties ENVIRONMENT "PELLANOR_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  # Tests that share something of the whole machine (such as its reserved ports) run one at a time.
  if(PT_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${PT_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
  pellanor_single_tests(${name} RUN_SERIAL ${PT_RUN_SERIAL} UNLOCKED ${PT_UNLOCKED} COST ${PT_COST})
endfunction()

# Test code (the tests/ folders, testing/ and bench/) is built without debug information in the
# optimised build, where it costs a third of each file's compile time and nobody debugs it; the
# programs and libraries of the packages keep theirs. The tests' own code is also optimised less
# (-O1 compiles it about a third faster): what they test, the programs and libraries, keeps the
# build type's optimisation, and the benchmarks keep it for their figures. The sanitizer build
# keeps debug information for its reports. Called once, after every folder is added.
function(pellanor_test_code_without_debug_info directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(test_code ${target} PELLANOR_TEST_CODE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(test_code OR "/${folder}/" MATCHES "/(tests|testing)/")
      target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-g0;-O1>")
    elseif("/${folder}/" MATCHES "/bench/")
      target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g0>)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    pellanor_test_code_without_debug_info(${subdirectory})
  endforeach()
endfunction()
