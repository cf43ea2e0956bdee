# Checks the manual pages: groff finds nothing to warn about in them, and their
# title line names the project's version.
# cmake -DGROFF=PATH -DVERSION=X.Y.Z -DMAN_DIR=FOLDER -P check_man_pages.cmake
file(GLOB pages "${MAN_DIR}/*.1")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
foreach(page IN LISTS pages)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${page}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "${page}: groff -man -ww -z: status ${status}\n${out}${err}")
  endif()
  file(STRINGS "${page}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"d88cut ${version_pattern}\"")
    message(FATAL_ERROR "${page}: the title line does not name d88cut ${VERSION}: ${title}")
  endif()
  message(STATUS "${page}: no warnings, version ${VERSION}")
endforeach()
