# Each layer sees only what it may use: tokbell_headers() makes an include root in the build tree that holds
# links to a few folders or files of the source tree under their usual names, so a file that includes
# anything else of the tree fails to compile instead of quietly crossing a layer.

# tokbell_headers(<target> [BASE <folder>] <entry>...)
# Makes the INTERFACE target <target>, whose users see each <entry> (a folder or file below BASE, by default
# the project root) under the same relative name, and nothing else of the tree.
function(tokbell_headers target)
  cmake_parse_arguments(ARG "" "BASE" "" ${ARGN})
  if(NOT ARG_BASE)
    set(ARG_BASE ${PROJECT_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  # Afresh on each configure, so an entry dropped from the list is no longer visible.
  file(REMOVE_RECURSE ${root})
  foreach(entry ${ARG_UNPARSED_ARGUMENTS})
    if(NOT EXISTS ${ARG_BASE}/${entry})
      message(FATAL_ERROR "tokbell_headers(${target}): ${ARG_BASE}/${entry} does not exist")
    endif()
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${ARG_BASE}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
endfunction()
