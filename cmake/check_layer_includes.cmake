cmake_minimum_required(VERSION 3.25)

# Checks one engine layer's includes (see engine_layers.cmake); run as a
# script at build time:
#
#   cmake -DLAYER=format -DALLOWED="format;os;base" -DSOURCES="a.cpp;a.h"
#         [-DPLATFORM_SOURCES="b.cpp"] -DSTAMP=out.stamp -P check_layer_includes.cmake
#
# LAYER is the layer's folder under dbengine/ ("." for the top), ALLOWED the
# folders it may include from. Any other "dbengine/..." include, an include
# of a header outside dbengine/ (the engine uses no other part of the
# project), or a platform header outside the os layer (and outside the
# PLATFORM_SOURCES its declaration names) fails the check with file and
# line. On success the stamp file is written, so the check runs
# again only when a source changes.

# Headers that belong to the operating system's interface: only the os
# layer talks to it, and any such include elsewhere is a leak of the seam.
set(platform_headers
  "windows\\.h" "winioctl\\.h" "io\\.h" "unistd\\.h" "fcntl\\.h" "sys/[a-z_]+\\.h"
  "iconv\\.h" "pwd\\.h" "dirent\\.h")
list(JOIN platform_headers "|" platform_regex)

set(failures "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      if(header MATCHES "^dbengine/(.*)$")
        set(rest "${CMAKE_MATCH_1}")
        if(rest MATCHES "^([a-z_]+)/")
          set(folder "${CMAKE_MATCH_1}")
        else()
          set(folder ".")
        endif()
        if(NOT folder IN_LIST ALLOWED)
          string(APPEND failures
            "  ${source}: \"${header}\" is in layer '${folder}', which layer '${LAYER}' does not depend on\n")
        endif()
      else()
        string(APPEND failures
          "  ${source}: \"${header}\" is outside dbengine/, which the engine does not use\n")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(${platform_regex})>" AND NOT LAYER STREQUAL "os"
           AND NOT source IN_LIST PLATFORM_SOURCES)
      string(APPEND failures
        "  ${source}: <${CMAKE_MATCH_1}> is a platform header, for the os layer only\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Engine layer '${LAYER}' includes against the layering "
                      "(allowed: ${ALLOWED}):\n${failures}")
endif()
file(WRITE "${STAMP}" "")
