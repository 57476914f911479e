# tokbell_soname(<variable> <library name> <hint folders>...)
# Sets <variable> to the run-time name (SONAME) of the shared library the linker would find for
# -l<library name>, for code that opens it with dlopen() only when it is needed.
function(tokbell_soname variable name)
  find_library(library_${name} NAMES ${name} HINTS ${ARGN} REQUIRED)
  execute_process(COMMAND objdump -p ${library_${name}} OUTPUT_VARIABLE headers RESULT_VARIABLE objdump_failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" soname_line "${headers}")
  if(objdump_failed OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the run-time name of ${library_${name}}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
