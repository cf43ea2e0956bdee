# libarchive for the cross builds (Windows with mingw-w64, the page with
# Emscripten), where no system libarchive exists for the target: built here, as
# static libraries, from the Debian source packages pinned in
# tools/archive-sources.pins (libarchive, zlib, bzip2, xz-utils), and offered
# as the target LibArchive::LibArchive that a native build gets from
# find_package(LibArchive).
#
# The sources are fetched and unpacked once into D88CUT_ARCHIVE_SOURCES (by
# default in the build tree; CI shares one folder between its cross builds);
# each library is an external project of its own, configured and built once per
# build tree, with its own flags and none of this project's warnings.
include(ExternalProject)

set(D88CUT_ARCHIVE_SOURCES "${CMAKE_BINARY_DIR}/archive-sources" CACHE PATH
    "Where tools/fetch-archive-sources unpacks the source packages of libarchive and its codecs")
set(fetch_script ${PROJECT_SOURCE_DIR}/tools/fetch-archive-sources)
set(pins ${PROJECT_SOURCE_DIR}/tools/archive-sources.pins)
# Run again when the pins change; the script itself keeps what it already unpacked.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pins} ${fetch_script})
execute_process(COMMAND ${fetch_script} ${D88CUT_ARCHIVE_SOURCES}
  RESULT_VARIABLE fetch_status OUTPUT_QUIET ERROR_VARIABLE fetch_error)
if(NOT fetch_status EQUAL 0)
  string(STRIP "${fetch_error}" fetch_error)
  message(FATAL_ERROR "${fetch_error}\nThe ${CMAKE_SYSTEM_NAME} build compiles libarchive from "
                      "Debian's source packages: see docs/building.md.")
endif()
set(sources ${D88CUT_ARCHIVE_SOURCES})

# The toolchain of this build, handed on to each library's own build.
set(toolchain "${CMAKE_TOOLCHAIN_FILE}")
if(toolchain AND NOT IS_ABSOLUTE "${toolchain}")
  if(EXISTS "${CMAKE_BINARY_DIR}/${toolchain}")
    set(toolchain "${CMAKE_BINARY_DIR}/${toolchain}")
  else()
    set(toolchain "${PROJECT_SOURCE_DIR}/${toolchain}")
  endif()
endif()

set(prefix ${CMAKE_BINARY_DIR}/libarchive-cross)
set(c_flags "")
set(build_type Release)
if(EMSCRIPTEN)
  # The page's module is built for size, optimised with the code that calls it.
  set(c_flags "-Oz -flto")
  set(build_type MinSizeRel)
endif()
set(common_args
  -DCMAKE_TOOLCHAIN_FILE=${toolchain}
  -DCMAKE_BUILD_TYPE=${build_type}
  -DCMAKE_C_FLAGS=${c_flags}
  -DCMAKE_C_FLAGS_MINSIZEREL=-DNDEBUG
  -DCMAKE_INSTALL_PREFIX=${prefix}
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POLICY_DEFAULT_CMP0069=NEW)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\;" emulator)
  list(APPEND common_args "-DCMAKE_CROSSCOMPILING_EMULATOR=${emulator}")
endif()
set(lib ${prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX})
set(a ${CMAKE_STATIC_LIBRARY_SUFFIX})

ExternalProject_Add(archive_codecs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/archive_codecs
  BINARY_DIR ${CMAKE_BINARY_DIR}/libarchive-build/codecs
  CMAKE_ARGS ${common_args} -DZLIB_SOURCE=${sources}/zlib -DBZIP2_SOURCE=${sources}/bzip2
  BUILD_BYPRODUCTS ${lib}z${a} ${lib}bz2${a}
  EXCLUDE_FROM_ALL ON)

ExternalProject_Add(archive_lzma
  SOURCE_DIR ${sources}/xz-utils
  BINARY_DIR ${CMAKE_BINARY_DIR}/libarchive-build/xz
  CMAKE_ARGS ${common_args}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target liblzma
  INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --component liblzma_Development
  BUILD_BYPRODUCTS ${lib}lzma${a}
  EXCLUDE_FROM_ALL ON)

# Only what the programs read: zip, lha, 7-Zip, tar, cab, ISO 9660 and the
# gzip, bzip2 and xz filters need zlib, bzip2 and liblzma alone. Nothing of
# encryption, character sets, XML, regular expressions, ACLs or the
# command-line tools.
if(WIN32)
  set(archive_name archive_static)
else()
  set(archive_name archive)
endif()
set(off_options ENABLE_MBEDTLS ENABLE_NETTLE ENABLE_OPENSSL ENABLE_LIBB2 ENABLE_LZ4 ENABLE_LZO
    ENABLE_ZSTD ENABLE_LIBXML2 ENABLE_EXPAT ENABLE_PCREPOSIX ENABLE_LIBGCC ENABLE_CNG ENABLE_TAR
    ENABLE_CPIO ENABLE_CAT ENABLE_XATTR ENABLE_ACL ENABLE_ICONV ENABLE_TEST ENABLE_COVERAGE
    ENABLE_WERROR)
list(TRANSFORM off_options PREPEND -D)
list(TRANSFORM off_options APPEND =OFF)
set(codec_args)
foreach(pair "ZLIB_LIBRARY;z" "BZIP2_LIBRARY;bz2" "LIBLZMA_LIBRARY;lzma")
  list(GET pair 0 variable)
  list(GET pair 1 name)
  list(APPEND codec_args -D${variable}=${lib}${name}${a} -D${variable}_RELEASE=${lib}${name}${a})
endforeach()
ExternalProject_Add(archive_library
  SOURCE_DIR ${sources}/libarchive
  BINARY_DIR ${CMAKE_BINARY_DIR}/libarchive-build/libarchive
  CMAKE_ARGS ${common_args} ${off_options} ${codec_args}
             -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON -DENABLE_INSTALL=OFF
             -DPOSIX_REGEX_LIB=NONE
             -DZLIB_INCLUDE_DIR=${prefix}/include -DBZIP2_INCLUDE_DIR=${prefix}/include
             -DLIBLZMA_INCLUDE_DIR=${prefix}/include
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target archive_static
  INSTALL_COMMAND
    ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libarchive/${CMAKE_STATIC_LIBRARY_PREFIX}${archive_name}${a}
                             ${lib}archive${a}
    COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/libarchive/archive.h
                                     <SOURCE_DIR>/libarchive/archive_entry.h ${prefix}/include
  BUILD_BYPRODUCTS ${lib}archive${a}
  DEPENDS archive_codecs archive_lzma
  EXCLUDE_FROM_ALL ON)

file(MAKE_DIRECTORY ${prefix}/include)
add_library(LibArchive::LibArchive STATIC IMPORTED GLOBAL)
set_target_properties(LibArchive::LibArchive PROPERTIES
  IMPORTED_LOCATION ${lib}archive${a}
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
  INTERFACE_LINK_LIBRARIES "${lib}lzma${a};${lib}bz2${a};${lib}z${a}")
if(WIN32)
  # The headers then declare plain functions, not imports from a DLL.
  set_target_properties(LibArchive::LibArchive PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "LIBARCHIVE_STATIC;LZMA_API_STATIC")
endif()
add_dependencies(LibArchive::LibArchive archive_library)
