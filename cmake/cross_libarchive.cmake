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
# A build of a library holds the folder of its sources: one build folder for
# each folder of sources, so that naming another one builds afresh.
string(MD5 sources_key "${sources}")
string(SUBSTRING "${sources_key}" 0 8 sources_key)
set(builds ${CMAKE_BINARY_DIR}/libarchive-build/${sources_key})
set(common_args
  -DCMAKE_TOOLCHAIN_FILE=${toolchain}
  -DCMAKE_INSTALL_PREFIX=${prefix}
  -DBUILD_SHARED_LIBS=OFF)
if(EMSCRIPTEN)
  # The page's module is built for size, optimised with the code that calls it
  # at link time (as a target property, not a flag, so that the libraries'
  # configuration checks still see real objects).
  list(APPEND common_args -DCMAKE_BUILD_TYPE=MinSizeRel "-DCMAKE_C_FLAGS_MINSIZEREL=-Oz -DNDEBUG"
       -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_POLICY_DEFAULT_CMP0069=NEW
       # WebAssembly is little-endian. Emscripten's toolchain skips the check
       # of the compiler that would tell CMake so, and the old check of
       # test_big_endian() finds no answer in a wasm module: its result given.
       -DHAVE_is_big=TRUE -Dis_big=0)
else()
  list(APPEND common_args -DCMAKE_BUILD_TYPE=Release)
endif()
# Debian's emscripten finds its JavaScript helpers, which the links of the
# libraries' configuration checks run, only through NODE_PATH.
set(configure_command ${CMAKE_COMMAND})
if(EMSCRIPTEN)
  set(configure_command ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${CMAKE_COMMAND})
endif()
# The outer make shares no job slots with a build it starts as a command: each
# library's build is given its own count.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(D88CUT_ARCHIVE_BUILD_JOBS ${cores} CACHE STRING
    "Parallel jobs for compiling libarchive and its codecs in a cross build")
set(build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel ${D88CUT_ARCHIVE_BUILD_JOBS})
set(lib ${prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX})
set(a ${CMAKE_STATIC_LIBRARY_SUFFIX})

ExternalProject_Add(archive_codecs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/archive_codecs
  BINARY_DIR ${builds}/codecs
  CMAKE_COMMAND ${configure_command}
  CMAKE_ARGS ${common_args} -DZLIB_SOURCE=${sources}/zlib -DBZIP2_SOURCE=${sources}/bzip2
  BUILD_COMMAND ${build_command}
  BUILD_BYPRODUCTS ${lib}z${a} ${lib}bz2${a}
  EXCLUDE_FROM_ALL ON)

ExternalProject_Add(archive_lzma
  SOURCE_DIR ${sources}/xz-utils
  BINARY_DIR ${builds}/xz
  CMAKE_COMMAND ${configure_command}
  CMAKE_ARGS ${common_args}
  BUILD_COMMAND ${build_command} --target liblzma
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
# Each of libarchive's configuration checks is a run of emcc: under the
# emscripten their answers were recorded with, they are handed over at once.
set(recorded_checks)
if(EMSCRIPTEN AND EMSCRIPTEN_VERSION VERSION_EQUAL 3.1.6)
  set(recorded_checks -C ${PROJECT_SOURCE_DIR}/cmake/libarchive_emscripten_checks.cmake)
endif()
# libarchive's one check for Windows that runs a program asks whether zlib was
# built for its WINAPI calling convention. The zlib above is not: the answer is
# given (as it would be found, the program's exit status 255), so that the
# configuration runs nothing and needs no wine, and is not asked again (the
# check forgets its answer unless told the library it was found with).
if(WIN32)
  list(APPEND recorded_checks -DZLIB_WINAPI= -DZLIB_WINAPI_EXITCODE=255
       -DZLIB_WINAPI_WITH_LIB=${lib}z${a})
endif()
ExternalProject_Add(archive_library
  SOURCE_DIR ${sources}/libarchive
  BINARY_DIR ${builds}/libarchive
  CMAKE_COMMAND ${configure_command}
  CMAKE_ARGS ${recorded_checks} ${common_args} ${off_options} ${codec_args}
             -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON -DENABLE_INSTALL=OFF
             -DPOSIX_REGEX_LIB=NONE
             -DZLIB_INCLUDE_DIR=${prefix}/include -DBZIP2_INCLUDE_DIR=${prefix}/include
             -DLIBLZMA_INCLUDE_DIR=${prefix}/include
  BUILD_COMMAND ${build_command} --target archive_static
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

# The licences of what the programs now link, from the sources themselves, to
# ship beside the programs: libarchive's (BSD), zlib's, bzip2's (BSD-style) and
# xz-utils' (liblzma in the public domain).
set(D88CUT_THIRD_PARTY_LICENSES ${CMAKE_BINARY_DIR}/dist/THIRD-PARTY-LICENSES.txt)
set(licence_text "The programs are linked with these libraries, built from Debian's source packages:\n")
foreach(entry "libarchive;COPYING" "zlib;LICENSE" "bzip2;LICENSE" "xz-utils;COPYING")
  list(GET entry 0 package)
  list(GET entry 1 name)
  file(READ ${sources}/${package}/.pinned-version version)
  string(STRIP "${version}" version)
  file(READ ${sources}/${package}/${name} text)
  string(APPEND licence_text "\n\n==== ${package} ${version} (${name}) ====\n\n${text}")
endforeach()
file(WRITE ${D88CUT_THIRD_PARTY_LICENSES} "${licence_text}")
