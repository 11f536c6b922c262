# quorlex_layer(LAYER [SEES LOWER...] SOURCES FILE...): the object library quorlex_LAYER,
# one layer of the library (runtime, core, service), from the sources in LAYER/.
#
# A layer's sources are compiled against an include root of their own,
# BUILD/layers/LAYER/, which holds a link to LAYER/ and to each LOWER layer's folder and
# nothing else. `#include "tools/..."` in service/, or `#include "service/..."` in core/,
# then fails to compile: the build itself refuses an include that runs the wrong way, in
# any header the layer reaches. Front ends (tools/, server/, python/) see the whole tree
# through the library's public include folder.
#
# The quorlex library is made of the layers' objects (QUORLEX_LAYERS); a dependency of a
# layer is linked to the layer, for its headers, and to the library.
function(quorlex_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES;SOURCES")
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  # Made anew each time, so that a folder dropped from SEES is no longer seen.
  file(GLOB stale LIST_DIRECTORIES true ${root}/*)
  foreach(link IN LISTS stale)
    file(REMOVE ${link})
  endforeach()
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN ITEMS ${layer} ${arg_SEES})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()

  set(target quorlex_${layer})
  add_library(${target} OBJECT ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${root})
  target_compile_features(${target} PRIVATE cxx_std_17)
  # A shared library, and the Python extension, need position-independent objects.
  if(BUILD_SHARED_LIBS OR QUORLEX_BUILD_PYTHON)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  quorlex_warnings(${target})
endfunction()
