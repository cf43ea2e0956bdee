# Read by cpack before each package it makes. A .deb takes its Depends from
# dpkg-shlibdeps, and CPack finds the programs to give it with `file`; without
# either it would quietly make a package that declares no dependency at all.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(D88CUT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(D88CUT_FILE_PROGRAM file)
  set(missing "")
  if(NOT D88CUT_DPKG_SHLIBDEPS)
    list(APPEND missing "dpkg-shlibdeps (from the package dpkg-dev)")
  endif()
  if(NOT D88CUT_FILE_PROGRAM)
    list(APPEND missing "file")
  endif()
  if(missing)
    list(JOIN missing " and " missing)
    message(FATAL_ERROR
      "d88cut: no .deb made: declaring its dependencies needs ${missing}. "
      "Install what is missing with tools/install-deps --package, or as root: apt-get install dpkg-dev file")
  endif()
  # A notice, not a warning: the package is made and sound, and the address is
  # the packager's to give.
  if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "<.+@.+>")
    message(NOTICE
      "d88cut: the .deb's maintainer \"${CPACK_DEBIAN_PACKAGE_MAINTAINER}\" has no address; "
      "configure with -DD88CUT_PACKAGE_MAINTAINER=\"Name <address>\" to give one")
  endif()
endif()
