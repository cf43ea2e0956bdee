cmake_minimum_required(VERSION 3.20)
# The include check's own test: in a scratch tree, a source planted in each
# layer for each folder its declaration does not name, including it, must be
# caught, each named; and the tree with nothing planted must pass.
# Run as: cmake -DCHECK=... -DLAYERS_FILE=... -DWORK_DIR=... -P check_layers_catches.cmake
include(${LAYERS_FILE})

function(run_check tree result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERS_FILE=${LAYERS_FILE} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# A clean scratch tree: every layer with one header that includes only what it may.
set(clean ${WORK_DIR}/clean)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(layer IN LISTS layers)
  set(text "#include <cstdint>\n#include \"${layer}/own.h\"\n")
  foreach(allowed IN LISTS allowed_${layer})
    string(APPEND text "#include \"${allowed}/any.h\"\n")
  endforeach()
  file(WRITE ${clean}/${layer}/own.h "${text}")
endforeach()
run_check(${clean} result out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check refused a tree that keeps to the layers:\n${out}")
endif()

# Into one copy of it, in each layer, an include of every folder this layer may
# not include (one above it, or a program), each in a file of its own: the
# check must name every one of them.
set(planted ${WORK_DIR}/planted)
file(COPY ${clean}/ DESTINATION ${planted})
set(expected "")
foreach(layer IN LISTS layers)
  foreach(target IN LISTS layers outside)
    if(NOT target STREQUAL layer AND NOT target IN_LIST allowed_${layer})
      file(WRITE ${planted}/${layer}/sub/planted_${target}.cc "#include \"${target}/planted_target.h\"\n")
      list(APPEND expected "${layer}/sub/planted_${target}.cc: #include \"${target}/")
    endif()
  endforeach()
endforeach()
run_check(${planted} result out)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes planted against the layers:\n${out}")
endif()
set(caught 0)
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "an include planted against the layers was not caught: ${line}\n${out}")
  endif()
  math(EXPR caught "${caught} + 1")
endforeach()

# A folder of sources that no declaration names.
set(tree ${WORK_DIR}/undeclared)
file(COPY ${clean}/ DESTINATION ${tree})
file(WRITE ${tree}/stray/stray.cc "int stray;\n")
run_check(${tree} result out)
if(result EQUAL 0 OR NOT out MATCHES "stray/: a folder of sources that no layer declares")
  message(FATAL_ERROR "an undeclared folder of sources was not caught:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "the check caught each of ${caught} planted includes and the undeclared folder")
