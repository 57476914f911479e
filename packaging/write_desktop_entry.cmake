# Install-time step: writes the desktop entry with Exec naming bin/tokbell under the prefix being installed to,
# so a menu launches the copy it belongs to even where that bin/ is not on PATH (e.g. a first ~/.local).
#
# Expects TOKBELL_DESKTOP_TEMPLATE (the entry with the configure-time fields filled in) and
# TOKBELL_DESKTOP_STAGING_DIR (a build folder for the written file); CMAKE_INSTALL_PREFIX and DESTDIR are the
# install's own.

# CMake installs every file of a prefix with backslashes under the prefix with slashes; so does this step.
file(TO_CMAKE_PATH "${CMAKE_INSTALL_PREFIX}" prefix)
set(exec_path "${prefix}/bin/tokbell")
# An entry's values hold no control characters; a tab alone can be written escaped.
set(unwritable "")
foreach(code RANGE 1 31)
  if(NOT code EQUAL 9)
    string(ASCII ${code} character)
    string(APPEND unwritable "${character}")
  endif()
endforeach()
string(ASCII 127 character)
string(APPEND unwritable "${character}")
if(exec_path MATCHES "[${unwritable}]")
  message(FATAL_ERROR "A desktop entry cannot launch a program whose path holds a line break or another "
                      "control character: ${exec_path}")
endif()

# Exec is a command line: '%' starts a field code everywhere, and a path with a space or another reserved
# character goes in double quotes, where '"', '`' and '$' take a backslash. The entry's string escaping then
# doubles every backslash once more and writes a tab as \t.
set(exec "${exec_path}")
if(exec MATCHES "%")
  message(WARNING "The desktop entry's Exec doubles the percent sign of ${exec_path} as it must, but GIO-based "
                  "menus look for the program under the doubled path and cannot launch it; a prefix without '%' "
                  "avoids that.")
endif()
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\"'><~|&;$*?#()`]")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\t" "\\t" TOKBELL_DESKTOP_EXEC "${exec}")

file(READ "${TOKBELL_DESKTOP_TEMPLATE}" entry)
string(CONFIGURE "${entry}" entry @ONLY)

# One staging folder per destination, so a package build and a test install running side by side do not
# write the same file.
string(SHA1 destination_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
get_filename_component(entry_name "${TOKBELL_DESKTOP_TEMPLATE}" NAME)
set(staged "${TOKBELL_DESKTOP_STAGING_DIR}/${destination_key}/${entry_name}")
file(WRITE "${staged}" "${entry}")
# file(INSTALL) honours DESTDIR and records the entry in the install manifest, like every other installed file.
file(INSTALL DESTINATION "${prefix}/share/applications" TYPE FILE FILES "${staged}")
