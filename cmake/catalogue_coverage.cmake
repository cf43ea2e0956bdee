# Every pattern the programs word is in the catalogue, and every message of the
# catalogue without msgctxt is a pattern some source marks:
#
#   cmake -DXGETTEXT=xgettext -DSOURCE_DIR=. -DWORK_DIR=dir [-DPOT=po/d88cut.pot]
#         [-DEXTRA_SOURCES=file;...] -P cmake/catalogue_coverage.cmake
#
# The patterns are taken from the sources as gettext's xgettext takes them, by
# the calls that carry one: a text::Finding, N_() where a pattern is chosen
# before it is used (each side of a ?: marked, since xgettext takes only the
# first), and the wording calls that take a pattern.

cmake_policy(VERSION 3.20)

if(NOT DEFINED POT)
  set(POT ${SOURCE_DIR}/po/d88cut.pot)
endif()

# The folders of the programs and their libraries (not the tests, fuzzers,
# benchmarks and test images, whose texts are no program's).
set(folders text d88 formats messages flux diskset archive merge verdict output cli collection
            cutting report d88cut d88info d88merge web)
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/node_modules/")
list(SORT sources)
list(APPEND sources ${EXTRA_SOURCES})

set(keywords
  -kFinding -kN_ -ksaid -ktold -kcounted:2,3 -kinLanguage:2 -kjapaneseOf
  -kprintMessage:2 -kprintCounted:3,4)
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --no-wrap --omit-header -k ${keywords}
          -o ${WORK_DIR}/marked.pot ${sources}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed:\n${errors}")
endif()

# The msgids (and msgid_plurals) of a PO file whose entries have no msgctxt,
# escaped as the file has them, into `out`.
function(catalogue_ids file out)
  set(ids "")
  if(EXISTS ${file})
    file(STRINGS ${file} lines ENCODING UTF-8)
  else()
    set(lines "")
  endif()
  list(APPEND lines "")
  set(field "")
  set(text "")
  set(has_context OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\"(.*)\"$" AND NOT field STREQUAL "")
      string(APPEND text "${CMAKE_MATCH_1}")
      continue()
    endif()
    if(field MATCHES "^msgid" AND NOT has_context AND NOT text STREQUAL "")
      list(APPEND ids "${text}")
    endif()
    set(field "")
    set(text "")
    if(line MATCHES "^msgctxt ")
      set(has_context ON)
    elseif(line MATCHES "^(msgid|msgid_plural) \"(.*)\"$")
      set(field ${CMAKE_MATCH_1})
      set(text "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^msgstr")
      set(has_context OFF)
    endif()
  endforeach()
  set(${out} "${ids}" PARENT_SCOPE)
endfunction()

# CMake's lists take a semicolon (and text in brackets) apart: each is hidden
# while the ids are lists.
function(hide_semicolons file out)
  file(READ ${file} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open-bracket>" text "${text}")
  string(REPLACE "]" "<close-bracket>" text "${text}")
  file(WRITE ${out} "${text}")
endfunction()
function(shown_id id out)
  string(REPLACE "<semicolon>" ";" id "${id}")
  string(REPLACE "<open-bracket>" "[" id "${id}")
  string(REPLACE "<close-bracket>" "]" id "${id}")
  set(${out} "${id}" PARENT_SCOPE)
endfunction()
hide_semicolons(${WORK_DIR}/marked.pot ${WORK_DIR}/marked-hidden.pot)
hide_semicolons(${POT} ${WORK_DIR}/catalogue-hidden.pot)
catalogue_ids(${WORK_DIR}/marked-hidden.pot marked)
catalogue_ids(${WORK_DIR}/catalogue-hidden.pot catalogue)

set(problems "")
foreach(id IN LISTS marked)
  if(NOT id IN_LIST catalogue)
    shown_id("${id}" shown)
    string(APPEND problems "\n  marked in the sources but not in the catalogue: \"${shown}\"")
  endif()
endforeach()
foreach(id IN LISTS catalogue)
  if(NOT id IN_LIST marked)
    shown_id("${id}" shown)
    string(APPEND problems "\n  in the catalogue but marked in no source: \"${shown}\"")
  endif()
endforeach()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "the catalogue and the sources' patterns differ:${problems}")
endif()
list(REMOVE_DUPLICATES marked)
list(LENGTH marked count)
message(STATUS "the catalogue holds the ${count} patterns the sources mark, and no other")
