# CI runs the README's test command as the README gives it: the line after
# "# The README's test command." in .ci/run stands, whole, as a line of README.md
# and of docs/testing.md.
# cmake -DSOURCE_DIR=FOLDER -P check_ci_readme_command.cmake
cmake_minimum_required(VERSION 3.20)
file(READ "${SOURCE_DIR}/.ci/run" ci)
set(marker "# The README's test command.\n")
string(FIND "${ci}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR ".ci/run has no line \"${marker}\"")
endif()
string(LENGTH "${marker}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${ci}" ${at} -1 rest)
string(FIND "${rest}" "\n" end)
string(SUBSTRING "${rest}" 0 ${end} command)
foreach(copy README.md docs/testing.md)
  file(READ "${SOURCE_DIR}/${copy}" text)
  string(FIND "\n${text}" "\n${command}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${copy} does not give CI's test command as CI runs it:\n${command}")
  endif()
endforeach()
message(STATUS "README.md, docs/testing.md and .ci/run give the same test command: ${command}")
