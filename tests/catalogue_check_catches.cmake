# The catalogue check fails, naming the fault, on a Japanese catalogue that
# lacks a message, leaves one untranslated or fuzzy, or changes a placeholder or
# a printf conversion, or leaves out, retypes or mixes the values its positional
# conversions (%2$d) name.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P catalogue_check_catches.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(READ ${SOURCE_DIR}/po/ja.po japanese)

# Each case: a name, the text to replace in ja.po, its replacement, and what the
# check must say.
set(cases
  "missing|msgctxt \"page.switchTo\"|msgctxt \"page.switchedTo\"|not the message at"
  "empty|msgstr \"ページを英語に切り替える\"|msgstr \"\"|not translated"
  "fuzzy|msgctxt \"page.langName\"|#, fuzzy\nmsgctxt \"page.langName\"|not translated"
  "placeholder|msgstr \"何か\"|msgstr \"{name}\"|placeholders"
  "conversion|ディスク %d 枚（%s）、%llu バイト|ディスク %d 枚（%s）、%d バイト|conversions"
  "value left out|%2$d トラックを超える空のトラックレコード %1$d 個|%1$d トラックを超える空のトラックレコード %1$d 個|conversions"
  "value of another type|%2$d トラックを超える空のトラックレコード %1$d 個|%2$s トラックを超える空のトラックレコード %1$d 個|conversions"
  "positional mixed with sequential|%2$d トラックを超える空のトラックレコード %1$d 個|%2$d トラックを超える空のトラックレコード %d 個|conversions")
# A placeholder case needs a message without one: the language's own name.
string(REPLACE "msgstr \"日本語\"" "msgstr \"何か\"" japanese_with_marker "${japanese}")

foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 from)
  list(GET fields 2 to)
  list(GET fields 3 expected)
  string(REPLACE "\\n" "\n" to "${to}")
  set(text "${japanese_with_marker}")
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "case ${name}: ja.po holds no ${from}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${WORK_DIR}/${name}.po "${text}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DPOT=${SOURCE_DIR}/po/d88cut.pot -DPO=${WORK_DIR}/${name}.po
            -P ${SOURCE_DIR}/cmake/po_catalogue.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "case ${name}: the check passed a faulty catalogue")
  endif()
  string(FIND "${err}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "case ${name}: the check did not say \"${expected}\":\n${err}")
  endif()
endforeach()
message(STATUS "the catalogue check caught every fault")
