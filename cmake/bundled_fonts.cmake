# The bundle's own cut of the font the texts are set in: every face of the toolkit's default family that the
# build machine has, cut to the characters the program's own texts can use (every character of the library
# side's sources, plus printable ASCII), into data/fonts/. The text machinery shapes a text on these files
# alone, without the system's font configuration, when they cover it, and on the system's fonts otherwise
# (toolkit/painting/text.cpp). The cut keeps the faces' names, metrics, hinting and default layout features, so
# a text looks the same on either.

# The family: the first of the toolkit's default font list.
file(STRINGS ${PROJECT_SOURCE_DIR}/toolkit/painting/text_style.h family_line REGEX "kDefaultFontFamily = \"")
if(NOT family_line MATCHES "kDefaultFontFamily = \"([^,\"]+)")
  message(FATAL_ERROR "no default font family in toolkit/painting/text_style.h")
endif()
set(TOKBELL_FONT_FAMILY "${CMAKE_MATCH_1}")

set(fonts_hint "install fonts-noto-cjk, fontconfig and fonttools (scripts/bootstrap.sh run)")
find_program(TOKBELL_FC_LIST fc-list)
find_program(TOKBELL_PYFTSUBSET pyftsubset)
if(NOT TOKBELL_FC_LIST OR NOT TOKBELL_PYFTSUBSET)
  message(FATAL_ERROR "Cutting the bundled font needs fc-list and pyftsubset: ${fonts_hint}")
endif()
execute_process(COMMAND ${TOKBELL_FC_LIST} --format=%{file}|%{index}|%{style[0]}\\n "${TOKBELL_FONT_FAMILY}"
                OUTPUT_VARIABLE faces OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(faces STREQUAL "")
  message(FATAL_ERROR "The system has no ${TOKBELL_FONT_FAMILY} to cut the bundled font from: ${fonts_hint}")
endif()
string(REPLACE "\n" ";" faces "${faces}")
list(SORT faces)

# The characters: the files themselves are the text, so a new text brings its characters along.
file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h
     ${PROJECT_SOURCE_DIR}/toolkit/*.cpp ${PROJECT_SOURCE_DIR}/toolkit/*.h
     ${PROJECT_SOURCE_DIR}/plugins/*/library/*.cpp ${PROJECT_SOURCE_DIR}/plugins/*/library/*.h)
set(text_arguments --unicodes=20-7e)
foreach(source ${text_sources})
  list(APPEND text_arguments --text-file=${source})
endforeach()

string(REPLACE " " "" family_file_name "${TOKBELL_FONT_FAMILY}")
set(TOKBELL_BUNDLED_FONT_DIR ${TOKBELL_BUNDLE_DATA_DIR}/fonts)
set(TOKBELL_BUNDLED_FONT_FILES)
set(bundled_font_names)
set(face_sources)
foreach(face ${faces})
  string(REPLACE "|" ";" face "${face}")
  list(GET face 0 face_file)
  list(GET face 1 face_index)
  list(GET face 2 face_style)
  # A face can be listed more than once: a variable font for each named instance (in the index's upper half;
  # its cut keeps them all), or a second copy of a style elsewhere. The first of each is cut.
  math(EXPR face_number "${face_index} & 0xffff")
  string(REPLACE " " "" face_style "${face_style}")
  set(name ${family_file_name}-${face_style}.otf)
  list(FIND face_sources "${face_file}|${face_number}" known_source)
  list(FIND bundled_font_names "\"${name}\"" known_name)
  if(NOT known_source EQUAL -1 OR NOT known_name EQUAL -1)
    continue()
  endif()
  list(APPEND face_sources "${face_file}|${face_number}")
  set(cut ${TOKBELL_BUNDLED_FONT_DIR}/${name})
  add_custom_command(OUTPUT ${cut}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${TOKBELL_BUNDLED_FONT_DIR}
                     COMMAND ${TOKBELL_PYFTSUBSET} ${face_file} --font-number=${face_number} ${text_arguments}
                             --name-IDs=* --name-languages=* --output-file=${cut}
                     DEPENDS ${face_file} ${text_sources}
                     COMMENT "Cutting ${name} to the program's characters" VERBATIM)
  list(APPEND TOKBELL_BUNDLED_FONT_FILES ${cut})
  list(APPEND bundled_font_names "\"${name}\"")
endforeach()

# The font's licence travels with it: the copyright record of the system package that installed it.
list(GET face_sources 0 first_face)
string(REGEX REPLACE "\\|.*" "" first_face "${first_face}")
execute_process(COMMAND dpkg-query --search ${first_face} OUTPUT_VARIABLE font_package ERROR_QUIET
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE ":.*" "" font_package "${font_package}")
if(font_package AND EXISTS /usr/share/doc/${font_package}/copyright)
  set(licence ${TOKBELL_BUNDLED_FONT_DIR}/LICENSE)
  add_custom_command(OUTPUT ${licence}
                     COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${font_package}/copyright ${licence}
                     DEPENDS /usr/share/doc/${font_package}/copyright VERBATIM)
  list(APPEND TOKBELL_BUNDLED_FONT_FILES ${licence})
else()
  message(WARNING "No licence text found for ${first_face}; the bundled font carries only its own licence record")
endif()

add_custom_target(tokbell_bundled_fonts ALL DEPENDS ${TOKBELL_BUNDLED_FONT_FILES})
# The text machinery takes the bundled faces all together or not at all: one missing face would set its
# weight in another.
list(JOIN bundled_font_names "," bundled_font_names)
target_compile_definitions(tokbell_toolkit PRIVATE "TOKBELL_BUNDLED_FONTS=${bundled_font_names}")
