# Checks the manual pages, English (man/*.1) and Japanese (man/ja/*.1): groff
# finds nothing to warn about in them (read as UTF-8, as man reads them), nor
# does mandoc -Tlint when MANDOC is given, and their title line gives a date and
# names the project's version. mandoc measures a line of Japanese by the
# \[uXXXX] escapes it reads it as, so its "longer than 80 bytes" does not count
# in a Japanese page.
# cmake -DGROFF=PATH [-DMANDOC=PATH] -DVERSION=X.Y.Z -DMAN_DIR=FOLDER -P check_man_pages.cmake
file(GLOB pages "${MAN_DIR}/*.1" "${MAN_DIR}/ja/*.1")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
foreach(page IN LISTS pages)
  set(checkers "groff -k -Tutf8 -man -ww -z")
  execute_process(COMMAND "${GROFF}" -k -Tutf8 -man -ww -z "${page}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "${page}: groff -k -Tutf8 -man -ww -z: status ${status}\n${out}${err}")
  endif()
  if(MANDOC)
    string(APPEND checkers ", mandoc -Tlint")
    execute_process(COMMAND "${MANDOC}" -Tlint "${page}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(page MATCHES "/ja/[^/]+$")
      string(REGEX REPLACE "[^\n]*: STYLE: input text line longer than 80 bytes: [^\n]*\n" ""
                           out "${out}")
      if(out STREQUAL "" AND err STREQUAL "" AND status EQUAL 1)
        set(status 0)
      endif()
    endif()
    if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
      message(FATAL_ERROR "${page}: mandoc -Tlint: status ${status}\n${out}${err}")
    endif()
  endif()
  file(STRINGS "${page}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "^\\.TH [A-Z0-9]+ [1-9] [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] ")
    message(FATAL_ERROR "${page}: the title line gives no date as YYYY-MM-DD: ${title}")
  endif()
  if(NOT title MATCHES "\"d88cut ${version_pattern}\"")
    message(FATAL_ERROR "${page}: the title line does not name d88cut ${VERSION}: ${title}")
  endif()
  message(STATUS "${page}: no warnings from ${checkers}; version ${VERSION}")
endforeach()
