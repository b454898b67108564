# Debian's build flags: a Debian package build compiles and links with what dpkg-buildflags gives
# (the stack protector, fortified C library calls, format checks, read-only relocations, immediate
# binding), and so does this build wherever dpkg-buildflags is found, so that the programs cpack
# packages carry the same hardening. The optimisation and debugging flags it gives are left out:
# the build type says those. A packager's DEB_BUILD_MAINT_OPTIONS and DEB_*_APPEND are honoured
# (dpkg-buildflags reads them); without them every hardening feature is asked for. The sanitizer
# and fuzzing builds go without: _FORTIFY_SOURCE's checked calls hide faults from AddressSanitizer.
option(DW_DEBIAN_BUILDFLAGS "Compile and link with the hardening flags of dpkg-buildflags, where it is found" ON)
find_program(DW_DPKG_BUILDFLAGS dpkg-buildflags)
if(DW_DEBIAN_BUILDFLAGS AND DW_DPKG_BUILDFLAGS AND NOT DW_SANITIZE AND NOT DW_FUZZ)
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(dw_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(dw_maint_options "hardening=+all")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${dw_maint_options}"
                            ${DW_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE dw_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE dw_result)
    if(NOT dw_result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed; configure with -DDW_DEBIAN_BUILDFLAGS=OFF to go without")
    endif()
    separate_arguments(dw_flags UNIX_COMMAND "${dw_flags}")
    list(FILTER dw_flags EXCLUDE REGEX "^-(O|g)")
    set(dw_${kind} ${dw_flags})
  endforeach()
  # _FORTIFY_SOURCE needs the optimiser: a Debug build (-O0) would only warn about it.
  foreach(flag IN LISTS dw_CPPFLAGS dw_CXXFLAGS)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(${dw_LDFLAGS})
  string(JOIN " " dw_shown ${dw_CPPFLAGS} ${dw_CXXFLAGS} ${dw_LDFLAGS})
  message(STATUS "Debian's build flags: ${dw_shown}")
endif()
