# The layers of the tree, each declared once. A library is a folder of the same
# name; a program is a folder holding one entry (its main) and the parts only it
# uses. From each declaration come the target's links, the include check (the
# `layers` test) and the table in docs/design.md (the `design_layers` test).
#
#   d88cut_library(NAME SOURCES file... [DEPENDS library...] [PRIVATE_LINKS lib...])
#   d88cut_program(NAME MAIN file [SOURCES file...] DEPENDS library...)
#   d88cut_entry(NAME DEPENDS library...)   a program folder built elsewhere (web/)
#
# A library may depend only on libraries declared before it, so no arrow runs
# back up and no circle can form; nothing may depend on a program.

# Folders that stand outside the layers: they may include any folder, and no
# layer may include them.
set(D88CUT_OUTSIDE_LAYERS tests fuzz bench testimages)

function(d88cut_declare_layer name kind summary)
  get_property(declared GLOBAL PROPERTY D88CUT_LAYERS)
  if(name IN_LIST declared)
    message(FATAL_ERROR "layer ${name} is declared twice")
  endif()
  get_property(libraries GLOBAL PROPERTY D88CUT_LIBRARIES)
  foreach(dependency IN LISTS ARGN)
    if(NOT dependency IN_LIST libraries)
      message(FATAL_ERROR
        "${name} depends on ${dependency}, which is no library declared before it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY D88CUT_LAYERS ${name})
  set_property(GLOBAL PROPERTY D88CUT_KIND_${name} ${kind})
  set_property(GLOBAL PROPERTY D88CUT_SUMMARY_${name} "${summary}")
  set_property(GLOBAL PROPERTY D88CUT_DEPENDS_${name} "${ARGN}")
  if(kind STREQUAL "library")
    set_property(GLOBAL APPEND PROPERTY D88CUT_LIBRARIES ${name})
  endif()
endfunction()

function(d88cut_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUMMARY" "SOURCES;DEPENDS;PRIVATE_LINKS")
  d88cut_declare_layer(${name} library "${arg_SUMMARY}" ${arg_DEPENDS})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_features(${name} PUBLIC cxx_std_17)
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS} PRIVATE ${arg_PRIVATE_LINKS})
endfunction()

# The program's parts besides its main form the library NAME_parts, which its
# tests may link.
function(d88cut_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUMMARY;MAIN" "SOURCES;DEPENDS")
  d88cut_declare_layer(${name} program "${arg_SUMMARY}" ${arg_DEPENDS})
  add_library(${name}_parts STATIC ${arg_SOURCES})
  target_include_directories(${name}_parts PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_features(${name}_parts PUBLIC cxx_std_17)
  target_link_libraries(${name}_parts PUBLIC ${arg_DEPENDS})
  add_executable(${name} ${arg_MAIN})
  target_link_libraries(${name} PRIVATE ${name}_parts)
endfunction()

function(d88cut_entry name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUMMARY" "DEPENDS")
  d88cut_declare_layer(${name} program "${arg_SUMMARY}" ${arg_DEPENDS})
endfunction()

# The declarations as a script the include check reads:
#   set(layers ...) set(outside ...) set(kind_NAME ...) set(allowed_NAME ...)
#   set(summary_NAME ...)
function(d88cut_write_layers file)
  get_property(layers GLOBAL PROPERTY D88CUT_LAYERS)
  set(text "# Written by cmake/layers.cmake from the declarations in CMakeLists.txt.\n")
  string(APPEND text "set(layers ${layers})\n")
  string(APPEND text "set(outside ${D88CUT_OUTSIDE_LAYERS})\n")
  foreach(layer IN LISTS layers)
    get_property(kind GLOBAL PROPERTY D88CUT_KIND_${layer})
    get_property(depends GLOBAL PROPERTY D88CUT_DEPENDS_${layer})
    get_property(summary GLOBAL PROPERTY D88CUT_SUMMARY_${layer})
    string(APPEND text "set(kind_${layer} ${kind})\n")
    string(APPEND text "set(allowed_${layer} ${depends})\n")
    string(APPEND text "set(summary_${layer} [==[${summary}]==])\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
