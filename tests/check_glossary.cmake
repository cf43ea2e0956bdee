# Holds the Japanese of the catalogue (po/ja.po, its msgstrs: the programs' and
# the page's), of the page's own strings (web/strings.js, its Japanese) and of
# the Japanese manual pages (man/ja/*.1) to the glossary (po/glossary.tsv): no
# form the glossary's "Not" column rejects may occur in them.
#   cmake -DGLOSSARY=po/glossary.tsv -DPO=po/ja.po -DPAGE_STRINGS=web/strings.js
#         -DMAN_DIR=man/ja -P check_glossary.cmake
#
# A row's "Not" is a CMake regular expression ({ja} stands for any character
# outside ASCII). A Japanese term of the row that itself holds a rejected form
# (セクター holds セクタ) is taken out of the text before the forms are looked
# for; so are the rows "kept as printed", text the programs print as it stands.
cmake_policy(VERSION 3.20)

# Characters a CMake list would take apart, hidden while text is in a list.
set(semicolon "<glossary-semicolon>")
set(open_bracket "<glossary-open-bracket>")
set(close_bracket "<glossary-close-bracket>")
set(non_ascii "[^ -~\t\n\r]")

function(hide_list_characters variable)
  string(REPLACE ";" "${semicolon}" text "${${variable}}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(show_list_characters variable)
  string(REPLACE "${semicolon}" ";" text "${${variable}}")
  string(REPLACE "${open_bracket}" "[" text "${text}")
  string(REPLACE "${close_bracket}" "]" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The rows of the glossary, after its heading: glossary_count, and for each row
# N glossary_<N>_english, _japanese, _terms (a list), _rejected.
file(READ "${GLOSSARY}" glossary)
hide_list_characters(glossary)
string(REPLACE "\n" ";" rows "${glossary}")
list(REMOVE_AT rows 0)
set(glossary_count 0)
set(kept "")
foreach(row IN LISTS rows)
  if(row STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${row}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 4)
    show_list_characters(row)
    message(FATAL_ERROR "${GLOSSARY}: a row without its four columns: ${row}")
  endif()
  list(GET fields 0 english)
  list(GET fields 1 japanese)
  list(GET fields 2 rejected)
  foreach(name english japanese rejected)
    show_list_characters(${name})
  endforeach()
  if(english STREQUAL "kept as printed")
    list(APPEND kept "${japanese}")
    continue()
  endif()
  string(REPLACE "; " ";" terms "${japanese}")
  string(REPLACE "{ja}" "${non_ascii}" rejected "${rejected}")
  set(glossary_${glossary_count}_english "${english}")
  set(glossary_${glossary_count}_japanese "${japanese}")
  set(glossary_${glossary_count}_terms "${terms}")
  set(glossary_${glossary_count}_rejected "${rejected}")
  math(EXPR glossary_count "${glossary_count} + 1")
endforeach()
if(glossary_count EQUAL 0)
  message(FATAL_ERROR "${GLOSSARY}: no terms")
endif()

# The texts held to the glossary, each as one string: text_names, and for each
# name text_<name>.
set(text_names "")

# The msgstrs of the catalogue, each on the lines where it stands (the header's
# left out), every other line left empty.
file(READ "${PO}" po_text)
string(REGEX REPLACE "\nmsgid \"\"\nmsgstr \"\"\n(\"[^\n]*\"\n)*" "\n" po_text "${po_text}")
string(REGEX MATCHALL "\nmsgstr \"[^\n]*\"(\n\"[^\n]*\")*" msgstrs "${po_text}")
set(text_po "")
foreach(msgstr IN LISTS msgstrs)
  string(REGEX REPLACE "\n(msgstr )?\"([^\n]*)\"" "\n\\2" msgstr "${msgstr}")
  string(REPLACE "\\n" " " msgstr "${msgstr}")
  string(REPLACE "\\\"" "\"" msgstr "${msgstr}")
  string(APPEND text_po "${msgstr}\n")
endforeach()
list(APPEND text_names po)
set(text_po_file "${PO}")

# The page's own Japanese: the string literals of its ja table.
file(READ "${PAGE_STRINGS}" page)
string(FIND "${page}" "const ja = withCatalogue('ja'" page_from)
string(FIND "${page}" "return { en, ja };" page_to)
if(page_from EQUAL -1 OR page_to EQUAL -1)
  message(FATAL_ERROR "${PAGE_STRINGS}: no ja table (const ja = withCatalogue('ja' ... return { en, ja };)")
endif()
math(EXPR page_length "${page_to} - ${page_from}")
string(SUBSTRING "${page}" ${page_from} ${page_length} page)
string(REGEX MATCHALL "'[^'\n]*'" literals "${page}")
string(REPLACE ";" "\n" text_page "${literals}")
list(APPEND text_names page)
set(text_page_file "${PAGE_STRINGS}")

# The Japanese manual pages, their comments left out and the lines a \c joins
# joined.
file(GLOB pages "${MAN_DIR}/*.1")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
set(man_count 0)
foreach(page IN LISTS pages)
  file(READ "${page}" text)
  string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "\\1" text "${text}")
  string(REPLACE "\\c\n" "" text "${text}")
  list(APPEND text_names man${man_count})
  set(text_man${man_count} "${text}")
  set(text_man${man_count}_file "${page}")
  math(EXPR man_count "${man_count} + 1")
endforeach()

set(faults "")
foreach(name IN LISTS text_names)
  set(text "${text_${name}}")
  foreach(printed IN LISTS kept)
    string(REPLACE "${printed}" "" text "${text}")
  endforeach()
  hide_list_characters(text)
  math(EXPR last "${glossary_count} - 1")
  foreach(n RANGE ${last})
    set(rejected "${glossary_${n}_rejected}")
    if(NOT rejected STREQUAL "")
      set(looked_in "${text}")
      foreach(term IN LISTS glossary_${n}_terms)
        string(REGEX MATCH "${rejected}" inside "${term}")
        if(NOT inside STREQUAL "")
          string(REPLACE "${term}" "" looked_in "${looked_in}")
        endif()
      endforeach()
      string(REGEX MATCHALL "${rejected}" found "${looked_in}")
      foreach(form IN LISTS found)
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" literal "${form}")
        string(REGEX MATCH "[^\n]*${literal}[^\n]*" around "${looked_in}")
        show_list_characters(form)
        show_list_characters(around)
        string(APPEND faults
               "${text_${name}_file}: \"${form}\" in \"${around}\": "
               "for ${glossary_${n}_english} the glossary says ${glossary_${n}_japanese}\n")
      endforeach()
    endif()
  endforeach()
endforeach()
if(NOT faults STREQUAL "")
  message(NOTICE "${faults}")
  message(FATAL_ERROR "the texts above hold forms the glossary ${GLOSSARY} rejects")
endif()
message(STATUS "the catalogue, the page and the manual pages keep to the ${glossary_count} terms of ${GLOSSARY}")
