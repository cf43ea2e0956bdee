# Writes OUT, the README as installed beside the programs on PLATFORM (unix or
# windows): IN without the parts that speak of the source tree, each from a line
# "<!-- source tree -->" to a line "<!-- end source tree -->", and without the
# parts for the other platform, between "<!-- unix -->" and "<!-- end unix -->"
# or "<!-- windows -->" and "<!-- end windows -->"; the marker lines of
# PLATFORM's own parts go, their text stays.
# cmake -DIN=README.md -DOUT=FILE -DPLATFORM=unix|windows -P user_readme.cmake
cmake_minimum_required(VERSION 3.20)
if(PLATFORM STREQUAL "unix")
  set(other "windows")
elseif(PLATFORM STREQUAL "windows")
  set(other "unix")
else()
  message(FATAL_ERROR "PLATFORM is unix or windows, not \"${PLATFORM}\"")
endif()

# Removes from `text` every part from a line "<!-- NAME -->" to a line
# "<!-- end NAME -->".
function(drop_parts text_var name)
  set(begin_marker "<!-- ${name} -->\n")
  set(end_marker "<!-- end ${name} -->\n")
  set(rest "${${text_var}}")
  set(text "")
  while(TRUE)
    string(FIND "${rest}" "${begin_marker}" begin)
    if(begin EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${begin} kept)
    string(APPEND text "${kept}")
    string(SUBSTRING "${rest}" ${begin} -1 rest)
    string(FIND "${rest}" "${end_marker}" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${IN}: a \"<!-- ${name} -->\" line has no end line")
    endif()
    string(LENGTH "${end_marker}" end_length)
    math(EXPR after "${end} + ${end_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    # A part that stood between blank lines takes the one after it along, so
    # that one stays between the paragraphs around it.
    string(SUBSTRING "${rest}" 0 1 next)
    string(LENGTH "${text}" length)
    set(before "")
    if(length GREATER_EQUAL 2)
      math(EXPR last_two "${length} - 2")
      string(SUBSTRING "${text}" ${last_two} 2 before)
    endif()
    if(next STREQUAL "\n" AND before STREQUAL "\n\n")
      string(SUBSTRING "${rest}" 1 -1 rest)
    endif()
  endwhile()
  string(APPEND text "${rest}")
  if(text MATCHES "<!-- end ${name} -->")
    message(FATAL_ERROR "${IN}: an end line without its \"<!-- ${name} -->\" line")
  endif()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${IN}" readme)
drop_parts(readme "source tree")
drop_parts(readme "${other}")
string(REPLACE "<!-- ${PLATFORM} -->\n" "" readme "${readme}")
string(REPLACE "<!-- end ${PLATFORM} -->\n" "" readme "${readme}")
if(readme MATCHES "<!--")
  message(FATAL_ERROR "${IN}: a marker line other than those of the source tree, unix and windows")
endif()
file(WRITE "${OUT}" "${readme}")
