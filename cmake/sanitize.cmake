# TOKBELL_SANITIZE: every target, shared libraries and the shell included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding ends the process. The runtime options are compiled into every
# executable, so a test, and each program a test starts, runs with them whatever its environment says.
option(TOKBELL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TOKBELL_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})

  # The leak suppressions are compiled in as text, not named as a file: a program that a test runs as
  # another user, who may not be able to enter the checkout, has them too.
  set(suppressions_file ${PROJECT_SOURCE_DIR}/tests/support/lsan.supp)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${suppressions_file})
  file(READ ${suppressions_file} TOKBELL_SANITIZER_SUPPRESSIONS)
  string(REPLACE "\\" "\\\\" TOKBELL_SANITIZER_SUPPRESSIONS "${TOKBELL_SANITIZER_SUPPRESSIONS}")
  string(REPLACE "\"" "\\\"" TOKBELL_SANITIZER_SUPPRESSIONS "${TOKBELL_SANITIZER_SUPPRESSIONS}")
  string(REPLACE "\n" "\\n" TOKBELL_SANITIZER_SUPPRESSIONS "${TOKBELL_SANITIZER_SUPPRESSIONS}")
  set(TOKBELL_SANITIZER_DEFAULTS ${PROJECT_BINARY_DIR}/generated/sanitizer_defaults.c)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.c.in ${TOKBELL_SANITIZER_DEFAULTS} @ONLY)

  function(tokbell_add_sanitizer_defaults dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${TOKBELL_SANITIZER_DEFAULTS})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
      tokbell_add_sanitizer_defaults(${subdir})
    endforeach()
  endfunction()
  # Once every folder has declared its targets.
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tokbell_add_sanitizer_defaults ${PROJECT_SOURCE_DIR})
endif()
