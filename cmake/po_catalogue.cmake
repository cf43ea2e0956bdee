# The message catalogue (po/d88cut.pot, English; po/ja.po, Japanese) read with
# CMake alone, so that every build, a cross build included, turns it into tables
# on the build machine without gettext's tools:
#
#   cmake -DPOT=po/d88cut.pot -DPO=po/ja.po [-DCXX=catalogue.cc [-DWITH_HELP=OFF]] [-DJS=catalogue.js]
#         -P cmake/po_catalogue.cmake
#
# checks that both files hold the same messages, each translated (no fuzzy or
# empty msgstr) with the same {placeholders} and the same printf values (each
# value of the English read with the same type, in any order), then writes the C++ table of the
# programs' messages (every msgctxt not starting with "page.") to CXX, and the
# page's table (msgctxt "page.KEY") to JS.
#
# Strings stay as the PO file escapes them (\n, \t, \" and \\), which C++ and
# JavaScript string literals read the same way.

cmake_policy(VERSION 3.20)

# Characters a CMake list would take apart (; and brackets), hidden while the
# lines are handled as a list and put back on output.
set(semicolon "<po-semicolon>")
set(open_bracket "<po-open-bracket>")
set(close_bracket "<po-close-bracket>")

function(po_fail file line message)
  message(FATAL_ERROR "${file}:${line}: ${message}")
endfunction()

# Reads `file` into <prefix>_count and, for each message N (from 0, the header
# left out), <prefix>_<N>_ctx, _id, _str (the escaped text of each, its quoted
# pieces joined), _fuzzy and _line.
function(po_read file prefix)
  file(READ ${file} text)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(APPEND lines "")
  set(count 0)
  set(field "")
  set(number 0)
  set(fuzzy OFF)
  set(have_id OFF)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^#,.*fuzzy")
      set(fuzzy ON)
    elseif(line MATCHES "^#" OR ("${line}" STREQUAL "" AND NOT have_id))
      continue()
    elseif("${line}" STREQUAL "")
      if(NOT "${id}" STREQUAL "" OR DEFINED ctx)
        set(${prefix}_${count}_ctx "${ctx}" PARENT_SCOPE)
        set(${prefix}_${count}_id "${id}" PARENT_SCOPE)
        set(${prefix}_${count}_str "${str}" PARENT_SCOPE)
        set(${prefix}_${count}_fuzzy ${fuzzy} PARENT_SCOPE)
        set(${prefix}_${count}_line ${entry_line} PARENT_SCOPE)
        math(EXPR count "${count} + 1")
      endif()
      unset(ctx)
      set(id "")
      set(str "")
      set(field "")
      set(fuzzy OFF)
      set(have_id OFF)
    elseif(line MATCHES "^(msgctxt|msgid|msgstr) \"(.*)\"$")
      set(field ${CMAKE_MATCH_1})
      set(piece "${CMAKE_MATCH_2}")
      if(field STREQUAL "msgctxt")
        set(ctx "${piece}")
        set(entry_line ${number})
      elseif(field STREQUAL "msgid")
        set(id "${piece}")
        set(have_id ON)
        if(NOT DEFINED ctx)
          set(entry_line ${number})
        endif()
      else()
        set(str "${piece}")
      endif()
    elseif(line MATCHES "^\"(.*)\"$" AND NOT field STREQUAL "")
      if(field STREQUAL "msgctxt")
        string(APPEND ctx "${CMAKE_MATCH_1}")
      elseif(field STREQUAL "msgid")
        string(APPEND id "${CMAKE_MATCH_1}")
      else()
        string(APPEND str "${CMAKE_MATCH_1}")
      endif()
    else()
      po_fail(${file} ${number} "a line this reader does not take (plural forms are not used)")
    endif()
  endforeach()
  set(${prefix}_count ${count} PARENT_SCOPE)
endfunction()

# The {placeholders} of `text`, sorted, into `out`.
function(po_placeholders text out)
  string(REGEX MATCHALL "{[A-Za-z]+}" names "${text}")
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The printf conversions of `text` as the values they take, "1:lld;2:s": each
# value's number and the type (length and conversion) it is read as, sorted by
# value. A positional conversion (%2$s) names its value; the others take the
# values in turn, so a translation may put them in another order. "mixed" when
# the text has conversions of both kinds, which printf does not take.
function(po_conversions text out)
  string(REPLACE "%%" "" text "${text}")
  string(REGEX MATCHALL "%([1-9][0-9]*[$])?[-+ #0-9.]*(hh|h|ll|l|z)?[diouxXcsfFeEgGp]" conversions
         "${text}")
  set(next 1)
  set(result "")
  set(positional OFF)
  set(sequential OFF)
  foreach(conversion IN LISTS conversions)
    if(conversion MATCHES "^%([1-9][0-9]*)[$]")
      set(position ${CMAKE_MATCH_1})
      set(positional ON)
    else()
      set(position ${next})
      math(EXPR next "${next} + 1")
      set(sequential ON)
    endif()
    string(REGEX MATCH "(hh|h|ll|l|z)?[diouxXcsfFeEgGp]$" type "${conversion}")
    list(APPEND result "${position}:${type}")
  endforeach()
  if(positional AND sequential)
    set(result "mixed")
  endif()
  list(REMOVE_DUPLICATES result)
  list(SORT result COMPARE NATURAL)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# `text` as it stood in the file.
function(po_restore text out)
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "${open_bracket}" "[" text "${text}")
  string(REPLACE "${close_bracket}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `text` as a string literal, broken after each \n for the reader of the output.
function(po_literal text indent out)
  po_restore("${text}" text)
  string(REGEX REPLACE "\\\\n(.)" "\\\\n\"\n${indent}\"\\1" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

po_read(${POT} en)
po_read(${PO} ja)

# The same messages, in the same order, each translated.
set(problems "")
if(NOT en_count EQUAL ja_count)
  string(APPEND problems "\n  ${POT} holds ${en_count} messages, ${PO} ${ja_count}")
endif()
set(keys "")
math(EXPR last "${en_count} - 1")
foreach(n RANGE ${last})
  if(n GREATER_EQUAL ja_count)
    break()
  endif()
  if(NOT "${en_${n}_ctx}" STREQUAL "${ja_${n}_ctx}" OR NOT "${en_${n}_id}" STREQUAL "${ja_${n}_id}")
    string(APPEND problems "\n  ${PO}:${ja_${n}_line}: not the message at ${POT}:${en_${n}_line}")
    continue()
  endif()
  if(NOT "${en_${n}_str}" STREQUAL "")
    string(APPEND problems "\n  ${POT}:${en_${n}_line}: a template's msgstr is empty")
  endif()
  if("${ja_${n}_str}" STREQUAL "" OR ja_${n}_fuzzy)
    string(APPEND problems "\n  ${PO}:${ja_${n}_line}: not translated (empty or fuzzy)")
  endif()
  po_placeholders("${en_${n}_id}" english_names)
  po_placeholders("${ja_${n}_str}" japanese_names)
  if(NOT english_names STREQUAL japanese_names)
    string(APPEND problems
      "\n  ${PO}:${ja_${n}_line}: placeholders ${japanese_names} where the English has ${english_names}")
  endif()
  po_conversions("${en_${n}_id}" english_conversions)
  po_conversions("${ja_${n}_str}" japanese_conversions)
  if(NOT english_conversions STREQUAL japanese_conversions)
    string(APPEND problems "\n  ${PO}:${ja_${n}_line}: conversions ${japanese_conversions} where the English has ${english_conversions}")
  endif()
  set(key "${en_${n}_ctx}|${en_${n}_id}")
  if(key IN_LIST keys)
    string(APPEND problems "\n  ${POT}:${en_${n}_line}: a message given twice")
  endif()
  list(APPEND keys "${key}")
endforeach()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "the catalogue's two languages differ:${problems}")
endif()

if(DEFINED CXX)
  set(rows "")
  foreach(n RANGE ${last})
    if("${en_${n}_ctx}" MATCHES "^page\\.")
      continue()
    endif()
    if(DEFINED WITH_HELP AND NOT WITH_HELP AND "${en_${n}_ctx}" MATCHES " --help$")
      continue()
    endif()
    if(NOT "${en_${n}_ctx}" STREQUAL "")
      po_literal("${en_${n}_ctx}" "     " context)
    else()
      set(context "nullptr")
    endif()
    po_literal("${en_${n}_id}" "     " english)
    po_literal("${ja_${n}_str}" "     " japanese)
    string(APPEND rows "    {${context},\n     ${english},\n     ${japanese}},\n")
  endforeach()
  file(WRITE ${CXX}
    "// Written at build time by cmake/po_catalogue.cmake from po/d88cut.pot and po/ja.po.\n"
    "#include \"messages/catalogue.h\"\n\n"
    "namespace messages {\n\n"
    "const Message kCatalogue[] = {\n${rows}};\n"
    "const std::size_t kCatalogueSize = sizeof kCatalogue / sizeof kCatalogue[0];\n\n"
    "}  // namespace messages\n")
endif()

if(DEFINED JS)
  set(en_rows "")
  set(ja_rows "")
  foreach(n RANGE ${last})
    if(NOT "${en_${n}_ctx}" MATCHES "^page\\.(.*)$")
      continue()
    endif()
    set(key "${CMAKE_MATCH_1}")
    po_literal("${en_${n}_id}" "      " english)
    po_literal("${ja_${n}_str}" "      " japanese)
    string(APPEND en_rows "    '${key}': ${english},\n")
    string(APPEND ja_rows "    '${key}': ${japanese},\n")
  endforeach()
  string(REPLACE "\"\n      \"" "\" +\n      \"" en_rows "${en_rows}")
  string(REPLACE "\"\n      \"" "\" +\n      \"" ja_rows "${ja_rows}")
  file(WRITE ${JS}
    "// Written at build time by cmake/po_catalogue.cmake from po/d88cut.pot and po/ja.po:\n"
    "// the page's messages by key, {name} standing for a value the page fills in.\n"
    "'use strict';\n\n"
    "// eslint-disable-next-line no-unused-vars\n"
    "const D88CUT_CATALOGUE = {\n  en: {\n${en_rows}  },\n  ja: {\n${ja_rows}  },\n};\n")
endif()
