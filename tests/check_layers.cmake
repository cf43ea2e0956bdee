cmake_minimum_required(VERSION 3.20)
# Fails when a source of a layer includes a header of a folder its declaration
# does not name, or when a folder holding sources is neither a declared layer
# nor one of those outside the layers. Each layer's allowed folders come from
# its declaration in CMakeLists.txt, through the file cmake/layers.cmake writes.
# Run as: cmake -DSOURCE_DIR=... -DLAYERS_FILE=... -P check_layers.cmake
include(${LAYERS_FILE})

set(project_folders ${layers} ${outside})
set(failures "")

file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry MATCHES "^\\.")
    # Sources directly in the folder: build trees hold none there.
    file(GLOB held "${SOURCE_DIR}/${entry}/*.h" "${SOURCE_DIR}/${entry}/*.cc")
    if(held AND NOT entry IN_LIST project_folders)
      list(APPEND failures "${entry}/: a folder of sources that no layer declares")
    endif()
  endif()
endforeach()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z0-9_.-]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z0-9_.-]+)/.*" "\\1" folder "${line}")
      if(folder IN_LIST project_folders AND NOT folder STREQUAL layer
         AND NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        if(allowed_${layer})
          list(JOIN allowed_${layer} "/, " may)
          set(may "only ${may}/")
        else()
          set(may "no other folder")
        endif()
        list(APPEND failures "${name}: ${line} (${layer}/ may include ${may})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes that run against the layers:\n  ${text}")
endif()
message(STATUS "every include keeps to the layers")
