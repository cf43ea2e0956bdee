# The coverage check fails, naming the pattern, on a source that marks a
# pattern the catalogue lacks and on a catalogue entry that no source marks.
#   cmake -DXGETTEXT=... -DSOURCE_DIR=... -DWORK_DIR=... -P catalogue_coverage_catches.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(expect_failure name expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DXGETTEXT=${XGETTEXT} -DSOURCE_DIR=${SOURCE_DIR}
            -DWORK_DIR=${WORK_DIR}/${name} ${ARGN} -P ${SOURCE_DIR}/cmake/catalogue_coverage.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "case ${name}: the check passed a fault")
  endif()
  string(FIND "${err}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "case ${name}: the check did not say \"${expected}\":\n${err}")
  endif()
endfunction()

# A finding whose pattern the catalogue lacks, and one chosen by ?: whose
# second side is unmarked: only marked patterns count.
file(WRITE ${WORK_DIR}/planted.cc
  "void planted(bool b) {\n"
  "  text::Finding(\"a planted pattern of %d sectors\", 1);\n"
  "  text::Finding(b ? N_(\"the file ends inside the header\") : \"an unmarked %d\", 2);\n"
  "}\n")
expect_failure(unknown "marked in the sources but not in the catalogue: \"a planted pattern of %d sectors\""
  -DEXTRA_SOURCES=${WORK_DIR}/planted.cc)

# An entry that no source marks.
file(READ ${SOURCE_DIR}/po/d88cut.pot catalogue)
file(WRITE ${WORK_DIR}/extra.pot
  "${catalogue}\n#, c-format\nmsgid \"a planted entry of %d tracks\"\nmsgstr \"\"\n")
expect_failure(unmarked "in the catalogue but marked in no source: \"a planted entry of %d tracks\""
  -DPOT=${WORK_DIR}/extra.pot)
message(STATUS "the coverage check caught both faults")
