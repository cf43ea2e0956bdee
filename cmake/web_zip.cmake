# Packs the page's folder into d88cut-VERSION-web.zip, one folder
# d88cut-VERSION-web/ inside, for a user to unpack and open from file://.
#   cmake -DWEB_DIR=FOLDER -DVERSION=X.Y.Z -DOUT_DIR=FOLDER -P web_zip.cmake
# Run by the page's build, and by cpack after each package it makes (as a
# post-build script, where CPACK_D88CUT_WEB_DIR and CPACK_PACKAGE_VERSION say
# the same), so that the zip stands beside the packages.
if(NOT WEB_DIR AND CPACK_D88CUT_WEB_DIR)
  set(WEB_DIR "${CPACK_D88CUT_WEB_DIR}")
  set(VERSION "${CPACK_PACKAGE_VERSION}")
  # Where cpack puts the packages it makes.
  if(CPACK_OUTPUT_FILE_PREFIX)
    set(OUT_DIR "${CPACK_OUTPUT_FILE_PREFIX}")
  else()
    set(OUT_DIR "${CPACK_PACKAGE_DIRECTORY}")
  endif()
endif()
if(NOT EXISTS "${WEB_DIR}/index.html")
  message(FATAL_ERROR "d88cut: no page in ${WEB_DIR}: build it first (emcmake cmake -S . -B build-web && cmake --build build-web)")
endif()
set(name d88cut-${VERSION}-web)
set(stage "${OUT_DIR}/${name}.stage")
file(REMOVE_RECURSE "${stage}")
file(COPY "${WEB_DIR}/" DESTINATION "${stage}/${name}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT_DIR}/${name}.zip.part" --format=zip "${name}"
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
file(REMOVE_RECURSE "${stage}")
if(NOT status EQUAL 0)
  file(REMOVE "${OUT_DIR}/${name}.zip.part")
  message(FATAL_ERROR "d88cut: packing ${WEB_DIR} into ${name}.zip failed: ${status}")
endif()
file(RENAME "${OUT_DIR}/${name}.zip.part" "${OUT_DIR}/${name}.zip")
message(STATUS "d88cut: the page packed into ${OUT_DIR}/${name}.zip")
