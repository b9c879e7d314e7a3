# The engine's layers as build targets, and the check that keeps their
# includes pointing down.
#
# azl_engine_layer(TARGET FOLDER [DEPENDS layer...] [PLATFORM_SOURCES file...])
# declares that the library TARGET is the layer in dbengine/FOLDER ("." for
# the engine's top) and links the layers it DEPENDS on. A production source
# of the layer (a .h or .cpp in its folder that is not a *_test.cpp) may
# include, of the project's own headers, only those of its folder and of
# the layers it depends on, directly or through them; and only the os layer
# may include a platform header, apart from the PLATFORM_SOURCES named at
# the layer's declaration: a layer's own use of a library the platform
# provides for its job (the format layer's cryptography on Windows is CNG,
# whose header needs windows.h), never a file or lock call. Every build
# checks this before it compiles the layer (check_layer_includes.cmake), so
# a wrong-way include fails the build, naming the file and the include, not
# merely a review.
#
# The table of what may include what is the link graph itself: adding an
# include of another layer means declaring the dependency here first.

set(AZL_ENGINE_LAYER_CHECK "${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake")

function(azl_engine_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FOLDER" "DEPENDS;PLATFORM_SOURCES")
  set(folder "${ARG_FOLDER}")
  set(allowed "${folder}")
  foreach(dep IN LISTS ARG_DEPENDS)
    get_property(dep_allowed TARGET ${dep} PROPERTY AZL_LAYER_ALLOWED)
    if(NOT dep_allowed)
      message(FATAL_ERROR "${target} depends on ${dep}, which is no engine layer")
    endif()
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(TARGET ${target} PROPERTY AZL_LAYER_ALLOWED "${allowed}")
  if(ARG_DEPENDS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY AZL_ENGINE_LAYER_TARGETS ${target})

  # The layer's own files, not its subfolders' (the top's subfolders are
  # layers of their own).
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(TRANSFORM ARG_PLATFORM_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layer_check")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DLAYER=${folder}" "-DALLOWED=${allowed}"
            "-DSOURCES=${sources}" "-DPLATFORM_SOURCES=${ARG_PLATFORM_SOURCES}"
            "-DSTAMP=${stamp}" -P "${AZL_ENGINE_LAYER_CHECK}"
    DEPENDS ${sources} "${AZL_ENGINE_LAYER_CHECK}"
    COMMENT "Checking the includes of engine layer ${target}"
    VERBATIM)
  add_custom_target(${target}_layer_check DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_layer_check)
endfunction()
