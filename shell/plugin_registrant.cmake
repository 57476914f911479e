# Generates register_plugins() from a list of "target|header|registrar name|register function" entries:
# registration in list order, release of the registrars in reverse order.
function(tokbell_generate_plugin_registrant output)
  set(TOKBELL_PLUGIN_INCLUDES "")
  set(TOKBELL_PLUGIN_REGISTRATIONS "")
  set(releases "")
  foreach(plugin ${ARGN})
    string(REPLACE "|" ";" parts "${plugin}")
    list(LENGTH parts field_count)
    if(NOT field_count EQUAL 4)
      message(FATAL_ERROR "plugin entry '${plugin}' needs target|header|registrar name|register function")
    endif()
    list(GET parts 0 target)
    list(GET parts 1 header)
    list(GET parts 2 registrar_name)
    list(GET parts 3 register_function)
    set(registrar "${target}_registrar")
    string(APPEND TOKBELL_PLUGIN_INCLUDES "#include \"${header}\"\n")
    string(APPEND TOKBELL_PLUGIN_REGISTRATIONS
           "  TbPluginRegistrar* ${registrar} =\n"
           "      tb_plugin_registry_get_registrar_for_plugin(registry, \"${registrar_name}\");\n"
           "  ${register_function}(${registrar});\n")
    # Prepended as text: a CMake list would split the statement at its semicolon.
    set(releases "  if (${registrar} != nullptr) g_object_unref(${registrar});\n${releases}")
  endforeach()
  if(ARGN)
    set(TOKBELL_PLUGIN_RELEASES "${releases}")
  else()
    set(TOKBELL_PLUGIN_RELEASES "  (void)registry;\n")
  endif()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/generated_plugin_registrant.cc.in ${output} @ONLY)
endfunction()
