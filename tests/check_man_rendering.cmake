# Shows every manual page (man/*.1 and man/ja/*.1) with `man -l`, as a user
# in each of LOCALES sees it, in an environment holding nothing else. man and
# groff must say nothing on standard error; no line may be left empty where
# text could not be drawn (a "()" or a lone "."); each Japanese message a page
# gives with .JM must show its romanisation in every locale and its Japanese
# text too in a UTF-8 one, as must the Japanese text a Japanese page sets in
# bold (its messages). A Japanese page, where its text cannot be drawn, must
# say so and name the English page. A locale named in BUILD_LOCALES is first
# built with localedef into SCRATCH; when it cannot be, the test skips (as a
# skipped GoogleTest says it, for report_skips.cmake).
# cmake -DMAN=PATH -DMAN_DIR=FOLDER -DLOCALES=L1,L2 [-DBUILD_LOCALES=ja_JP.UTF-8
#       -DSCRATCH=FOLDER -DNAME=TEST] -P check_man_rendering.cmake
file(GLOB pages "${MAN_DIR}/*.1" "${MAN_DIR}/ja/*.1")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()

string(REPLACE "," ";" LOCALES "${LOCALES}")
string(REPLACE "," ";" BUILD_LOCALES "${BUILD_LOCALES}")
# man-db's seccomp sandbox is off: some containers refuse it, which says
# nothing of the pages.
set(environment PATH=/usr/bin:/bin MANWIDTH=80 MAN_DISABLE_SECCOMP=1)
if(BUILD_LOCALES)
  find_program(LOCALEDEF localedef)
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}")
  foreach(locale IN LISTS BUILD_LOCALES)
    string(REGEX MATCH "^[^.]+" source "${locale}")
    string(REGEX REPLACE "^[^.]+\\." "" charmap "${locale}")
    if(NOT LOCALEDEF OR NOT EXISTS "/usr/share/i18n/locales/${source}")
      message("${CMAKE_CURRENT_LIST_FILE}: Skipped\nthe manual pages in ${locale} need the locale, "
              "built with localedef from /usr/share/i18n/locales/${source}: install the Debian "
              "package locales\n[  SKIPPED ] ${NAME} (0 ms)")
      return()
    endif()
    execute_process(COMMAND "${LOCALEDEF}" --no-warnings=ascii -i ${source} -f ${charmap}
                            "${SCRATCH}/${locale}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT EXISTS "${SCRATCH}/${locale}/LC_CTYPE")
      message(FATAL_ERROR "localedef could not build ${locale} (status ${status}):\n${err}")
    endif()
  endforeach()
  list(APPEND environment LOCPATH=${SCRATCH})
endif()

# Runs of white space as one space, so that text filled and adjusted compares.
function(collapse text out)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(page IN LISTS pages)
  file(STRINGS "${page}" messages ENCODING UTF-8 REGEX "^\\.JM ")
  # Japanese text in bold, as a Japanese page gives the messages.
  file(STRINGS "${page}" bold ENCODING UTF-8 REGEX "^\\.B \"[^\"]*[^ -~][^\"]*\"$")
  foreach(locale IN LISTS LOCALES)
    set(where "${page} in ${locale}")
    execute_process(COMMAND env -i ${environment} LC_ALL=${locale} "${MAN}" --warnings -l "${page}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "")
      message(FATAL_ERROR "${where}: man --warnings -l: status ${status}\n${err}")
    endif()
    if(out STREQUAL "")
      message(FATAL_ERROR "${where}: man -l shows nothing")
    endif()
    string(FIND "${out}" "()" empty)
    if(NOT empty EQUAL -1 OR out MATCHES "\n +[.,;:]( |\n)")
      message(FATAL_ERROR "${where}: text is missing where it could not be drawn:\n${out}")
    endif()
    get_filename_component(name "${page}" NAME_WE)
    get_filename_component(folder "${page}" DIRECTORY)
    get_filename_component(language "${folder}" NAME)
    if(language STREQUAL "ja" AND NOT locale MATCHES "UTF-8$")
      if(NOT out MATCHES "cannot show Japanese" OR NOT out MATCHES " ${name}\\(1\\)")
        message(FATAL_ERROR "${where}: does not say it cannot be shown, naming ${name}(1):\n${out}")
      endif()
      message(STATUS "${where}: nothing on standard error; it names ${name}(1)")
      continue()
    endif()
    collapse("${out}" shown)
    foreach(line IN LISTS messages)
      if(NOT line MATCHES "^\\.JM \"([^\"]+)\" \"([^\"]+)\"$")
        message(FATAL_ERROR "${page}: a .JM line is not .JM \"JAPANESE\" \"ROMANISATION\": ${line}")
      endif()
      set(japanese "${CMAKE_MATCH_1}")
      collapse("${CMAKE_MATCH_2}" romanised)
      string(FIND "${shown}" "${romanised}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${where}: the romanisation \"${romanised}\" is not shown:\n${out}")
      endif()
      string(FIND "${shown}" "${japanese}" at)
      if(locale MATCHES "UTF-8$" AND at EQUAL -1)
        message(FATAL_ERROR "${where}: the message \"${japanese}\" is not shown:\n${out}")
      endif()
    endforeach()
    foreach(line IN LISTS bold)
      string(REGEX REPLACE "^\\.B \"(.*)\"$" "\\1" japanese "${line}")
      string(FIND "${shown}" "${japanese}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${where}: \"${japanese}\" is not shown:\n${out}")
      endif()
    endforeach()
    list(LENGTH messages count)
    list(LENGTH bold japanese_count)
    math(EXPR count "${count} + ${japanese_count}")
    message(STATUS "${where}: nothing on standard error; ${count} messages shown")
  endforeach()
endforeach()
