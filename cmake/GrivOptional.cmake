# The one pattern of an optional part: a feature that needs a library is on
# when the library is found, may be turned off, and a build without it says
# what is left out and which Debian packages bring it.
#
#   griv_optional(<OPTION> FOUND <var> WHAT "<what it builds>"
#                 PACKAGES "<Debian packages>" [DEFAULT <var>])
#
# defines the cache option <OPTION>, on by default when <FOUND> (or <DEFAULT>,
# when given) is true; stops with an error when the option is asked for and
# the library is missing; prints one status line when the part is left out.
function(griv_optional option)
  cmake_parse_arguments(ARG "" "FOUND;WHAT;PACKAGES;DEFAULT" "" ${ARGN})
  if(NOT ARG_DEFAULT)
    set(ARG_DEFAULT ${ARG_FOUND})
  endif()
  if(${ARG_DEFAULT})
    set(default ON)
  else()
    set(default OFF)
  endif()
  option(${option} "Build ${ARG_WHAT} (Debian: ${ARG_PACKAGES})" ${default})
  if(${option} AND NOT ${ARG_FOUND})
    message(FATAL_ERROR "${option}: ${ARG_WHAT} needs a library that is missing (Debian: apt-get install ${ARG_PACKAGES})")
  endif()
  if(NOT ${option})
    message(STATUS "griv: ${ARG_WHAT} not built: ${option} is off or its library is missing (Debian: apt-get install ${ARG_PACKAGES})")
  endif()
endfunction()
