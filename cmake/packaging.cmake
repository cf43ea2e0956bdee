# What `cmake --install` puts where, and the packages CPack makes of it:
# `cpack -G "TGZ;DEB"` in a Linux build, `cpack -G ZIP` in a Windows one.
include(GNUInstallDirs)

# Files made for the install, in build/dist/.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(dist_files "")

# The README as installed: README.md without its parts about the source tree,
# and with the advice for this platform's console alone.
set(USER_README ${DIST_DIR}/README.md)
if(WIN32)
  set(USER_README_PLATFORM windows)
else()
  set(USER_README_PLATFORM unix)
endif()
add_custom_command(OUTPUT ${USER_README}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${USER_README}
          -DPLATFORM=${USER_README_PLATFORM} -P ${PROJECT_SOURCE_DIR}/cmake/user_readme.cmake
  DEPENDS README.md cmake/user_readme.cmake
  VERBATIM)
list(APPEND dist_files ${USER_README})

# The name and address the .deb and its changelog give for its maintainer.
set(D88CUT_PACKAGE_MAINTAINER "The d88cut developers"
    CACHE STRING "Maintainer of the .deb, as \"Name <address>\"")

if(WIN32)
  # One folder, as a Windows user unpacks it: the programs beside their papers.
  install(TARGETS d88cut d88info d88merge RUNTIME DESTINATION .)
  install(FILES ${USER_README} LICENSE DESTINATION .)
  if(D88CUT_THIRD_PARTY_LICENSES)
    install(FILES ${D88CUT_THIRD_PARTY_LICENSES} DESTINATION .)
  endif()
else()
  # The manual pages and the changelog compressed as Debian keeps them, by
  # gzip -9n: no name or time stored, so the bytes depend on the text alone.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(CHANGELOG ${DIST_DIR}/changelog)
  # A changelog entry's trailer parses only with "<address>": without one it
  # stays empty, and lintian names the missing address as it does the Maintainer's.
  set(CHANGELOG_MAINTAINER "${D88CUT_PACKAGE_MAINTAINER}")
  if(NOT CHANGELOG_MAINTAINER MATCHES "<.+>")
    string(APPEND CHANGELOG_MAINTAINER " <>")
  endif()
  configure_file(packaging/changelog.in ${CHANGELOG} @ONLY)
  # The English pages and the changelog into dist/, the Japanese pages into dist/ja/.
  set(man_pages "")
  set(japanese_man_pages "")
  foreach(text man/d88cut.1 man/d88info.1 man/d88merge.1 man/ja/d88cut.1 man/ja/d88info.1
          man/ja/d88merge.1 ${CHANGELOG})
    get_filename_component(name ${text} NAME)
    get_filename_component(source ${text} ABSOLUTE)
    set(out ${DIST_DIR}/${name}.gz)
    if(text MATCHES "^man/ja/")
      set(out ${DIST_DIR}/ja/${name}.gz)
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${source} -DOUT=${out}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${source} cmake/gzip_file.cmake
      VERBATIM)
    list(APPEND dist_files ${out})
    if(text MATCHES "^man/ja/")
      list(APPEND japanese_man_pages ${out})
    elseif(name MATCHES "\\.1$")
      list(APPEND man_pages ${out})
    endif()
  endforeach()

  install(TARGETS d88cut d88info d88merge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${japanese_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES ${USER_README} LICENSE packaging/copyright ${DIST_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The page, from a build of it (emcmake cmake -S . -B build-web): installed in
  # share/d88cut/web/, and packed by cpack into d88cut-VERSION-web.zip beside the
  # other packages. Without it, the install and the packages hold the programs alone.
  set(D88CUT_WEB_DIR "" CACHE PATH
      "The built page's folder (such as build-web/web), to install and package; empty for none")
  if(D88CUT_WEB_DIR)
    if(NOT EXISTS "${D88CUT_WEB_DIR}/index.html" OR NOT EXISTS "${D88CUT_WEB_DIR}/d88cut-worker.js")
      message(FATAL_ERROR "D88CUT_WEB_DIR=${D88CUT_WEB_DIR} holds no built page: build it first "
                          "(emcmake cmake -S . -B build-web && cmake --build build-web)")
    endif()
    install(DIRECTORY "${D88CUT_WEB_DIR}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/d88cut/web)
    set(CPACK_D88CUT_WEB_DIR "${D88CUT_WEB_DIR}")
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/web_zip.cmake)
  endif()
endif()
add_custom_target(dist_files ALL DEPENDS ${dist_files})

set(CPACK_PACKAGE_VENDOR "The d88cut developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "cuts the data files of a five-disk floppy set out of D88 disk images")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "d88cut recognises the five disks of the set by their labels in a D88 image\n"
  "and writes each disk's files into the current directory. d88info reports,\n"
  "without writing anything, why a disk or a file is or is not cut. d88merge\n"
  "builds the most complete image of each disk from several damaged dumps.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${D88CUT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Refuses to make a .deb without the tools that fill in its Depends.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_checks.cmake)
include(CPack)
