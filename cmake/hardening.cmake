# Debian's hardening flags as dpkg-buildflags gives them with every hardening feature on
# (fortify, stack protector, format checks, full RELRO, bind-now; PIE is the compiler's
# default): the packages' programs are built like Debian's own, first of all the backend that
# CUPS runs as root and the task manager that holds a capability. Optimisation and debugging
# flags stay those of the build type.
find_program(PELLANOR_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT PELLANOR_DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (package dpkg-dev): built without Debian's hardening flags")
  return()
endif()

function(pellanor_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${PELLANOR_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

pellanor_buildflags(CPPFLAGS cppflags)
pellanor_buildflags(CXXFLAGS cxxflags)
pellanor_buildflags(LDFLAGS ldflags)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
