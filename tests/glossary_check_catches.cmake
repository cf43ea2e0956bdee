# The glossary check fails, naming the form, on a copy of the catalogue, of the
# page's strings or of a manual page with one rejected form planted in it.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P glossary_check_catches.cmake
file(REMOVE_RECURSE ${WORK_DIR})

# Each case: a name, the file planted (po, page or man), the text to replace,
# its replacement, and the form the check must name.
set(cases
  "sector without its long vowel|po|msgstr \"セクターマップ\"|msgstr \"セクタマップ\"|\"セクタ\""
  "merge in katakana|po|msgstr \"ダンプを統合しています…\"|msgstr \"ダンプをマージしています…\"|\"マージ\""
  "a good copy another way|po|%lld セクターに正常なコピーがありません|%lld セクターに良いコピーがありません|\"良いコピー\""
  "a range with two dots|po|トラック %d〜%d: ディスクが|トラック %d..%d: ディスクが|\"d..%\""
  "half-width parentheses|page|切り出していません（最初のセクターがないか、サイズより短い）|切り出していません (最初のセクターがないか、サイズより短い)|\"(最初のセクター"
  "a folder without its long vowel|man|フォルダーはサブフォルダーまで|フォルダはサブフォルダーまで|\"フォルダ\""
  "dumped the old way|man|ダンプしたイメージ|吸い出したイメージ|\"吸い出\""
  "the set without its space|man|5 枚組フロッピーディスク|5枚組フロッピーディスク|\"5枚組\"")

foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 where)
  list(GET fields 2 from)
  list(GET fields 3 to)
  list(GET fields 4 expected)
  set(dir ${WORK_DIR}/${name})
  file(MAKE_DIRECTORY ${dir}/man)
  file(COPY ${SOURCE_DIR}/po/ja.po ${SOURCE_DIR}/web/strings.js DESTINATION ${dir})
  file(GLOB pages ${SOURCE_DIR}/man/ja/*.1)
  file(COPY ${pages} DESTINATION ${dir}/man)
  if(where STREQUAL "po")
    set(planted ${dir}/ja.po)
  elseif(where STREQUAL "page")
    set(planted ${dir}/strings.js)
  else()
    file(GLOB planted ${dir}/man/*.1)
  endif()
  set(found FALSE)
  foreach(file IN LISTS planted)
    file(READ ${file} text)
    string(FIND "${text}" "${from}" at)
    if(NOT at EQUAL -1)
      string(REPLACE "${from}" "${to}" text "${text}")
      file(WRITE ${file} "${text}")
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "case ${name}: the ${where} text holds no ${from}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DGLOSSARY=${SOURCE_DIR}/po/glossary.tsv -DPO=${dir}/ja.po
            -DPAGE_STRINGS=${dir}/strings.js -DMAN_DIR=${dir}/man
            -P ${SOURCE_DIR}/tests/check_glossary.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "case ${name}: the check passed a text with ${to}")
  endif()
  string(FIND "${err}" "${expected}" named)
  if(named EQUAL -1)
    message(FATAL_ERROR "case ${name}: the check did not name ${expected}:\n${err}")
  endif()
endforeach()
message(STATUS "the glossary check caught every planted form")
