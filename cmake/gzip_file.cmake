# Compresses IN into OUT with gzip -9n, as Debian compresses manual pages and
# changelogs. cmake -DGZIP=PATH -DIN=FILE -DOUT=FILE.gz -P gzip_file.cmake
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GZIP}" -9n -c "${IN}" OUTPUT_FILE "${OUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.part")
  message(FATAL_ERROR "gzip -9n ${IN}: ${status}")
endif()
file(RENAME "${OUT}.part" "${OUT}")
