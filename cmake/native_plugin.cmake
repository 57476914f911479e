# tokbell_add_native_plugin(<name> FOLDER <folder> SOURCES <source>... [LIBS <library>...])
# A native plugin, built twice from the same sources: <name>, the lib<name>.so the shell links from the
# bundle's lib/, and with the tests <name>_static, which they register on a host of their own. Both see the
# engine's plugin API and the plugin's own <folder>; LIBS are what its sources use.
function(tokbell_add_native_plugin name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LIBS" ${ARGN})
  tokbell_headers(${name}_headers ${ARG_FOLDER})

  if(BUILD_TESTING)
    add_library(${name}_static STATIC ${ARG_SOURCES})
    # Tests drive the plugin's internals too, so they see what its headers need.
    target_link_libraries(${name}_static PUBLIC ${name}_headers tokbell_engine_plugin_api ${ARG_LIBS})
  endif()

  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${name}_headers tokbell_engine_plugin_api PRIVATE ${ARG_LIBS} tokbell_engine)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TOKBELL_BUNDLE_LIB_DIR})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()
