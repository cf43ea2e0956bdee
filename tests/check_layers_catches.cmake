cmake_minimum_required(VERSION 3.20)
# The include check's own test: in a scratch tree, one header planted in each
# layer that includes a folder its declaration does not name must be caught,
# naming that header; and the tree with nothing planted must pass.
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

set(caught 0)
foreach(layer IN LISTS layers)
  # A folder this layer may not include: one above it, or a program.
  set(forbidden "")
  foreach(other IN LISTS layers outside)
    if(NOT other STREQUAL layer AND NOT other IN_LIST allowed_${layer})
      list(APPEND forbidden ${other})
    endif()
  endforeach()
  foreach(target IN LISTS forbidden)
    set(tree ${WORK_DIR}/planted-${layer}-${target})
    file(COPY ${clean}/ DESTINATION ${tree})
    file(WRITE ${tree}/${layer}/sub/planted.cc "#include \"${target}/planted_target.h\"\n")
    run_check(${tree} result out)
    if(result EQUAL 0 OR NOT out MATCHES "${layer}/sub/planted.cc: #include \"${target}/")
      message(FATAL_ERROR "an include of ${target}/ planted in ${layer}/ was not caught:\n${out}")
    endif()
    math(EXPR caught "${caught} + 1")
    file(REMOVE_RECURSE ${tree})
  endforeach()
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
