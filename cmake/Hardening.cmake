# Debian's hardening flags for every program of a normal build, as
# `dpkg-buildflags --get CPPFLAGS/CFLAGS/CXXFLAGS/LDFLAGS` gives them with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all: fortified libc functions
# (_FORTIFY_SOURCE), the stack protector, format checks, relocations read-only
# (relro) and bound at the start (now). The package is built from such a tree,
# and the tests run the programs as the package ships them.
#
# Left to the build type: optimisation and debug information (dpkg's -g -O2 are
# dropped). _FORTIFY_SOURCE only in optimised configurations (it needs them).
# dpkg's -ffile-prefix-map is left out, so the debugger finds the sources of a
# build tree; the installed programs are stripped and carry no build path.
# Off with VEL52_SANITIZE and VEL52_FUZZ: the sanitizers do this work, and
# fortified functions hide faults from them.
option(VEL52_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
set(VEL52_HARDENED OFF) # ON when the flags are in use: the install test checks them

set(sanitized OFF)
if(VEL52_SANITIZE STREQUAL "thread" OR VEL52_SANITIZE)
  set(sanitized ON)
endif()
if(VEL52_HARDENING AND NOT sanitized AND NOT VEL52_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(WARNING "VEL52: dpkg-buildflags (package dpkg-dev) is missing: the build is not hardened")
    return()
  endif()
  set(hardening_environment "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath")
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${hardening_environment}
        ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "VEL52: dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    set(VEL52_HARDENING_${kind} ${flags})
  endforeach()

  foreach(flag ${VEL52_HARDENING_CPPFLAGS})
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  foreach(flag ${VEL52_HARDENING_CFLAGS})
    add_compile_options("$<$<COMPILE_LANGUAGE:C>:${flag}>")
  endforeach()
  foreach(flag ${VEL52_HARDENING_CXXFLAGS})
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${flag}>")
  endforeach()
  add_link_options(${VEL52_HARDENING_LDFLAGS})
  string(JOIN " " shown ${VEL52_HARDENING_CPPFLAGS} ${VEL52_HARDENING_CXXFLAGS} ${VEL52_HARDENING_LDFLAGS})
  message(STATUS "VEL52: hardened build (${shown})")
  set(VEL52_HARDENED ON)
endif()
