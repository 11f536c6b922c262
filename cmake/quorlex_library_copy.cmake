# quorlex_library_copy(name from): a static library built from the sources of the
# library target `from`, with its include directories, definitions, options and links,
# so that a test can link a differently configured build of the same code. The objects of
# an object library that `from` is made of ($<TARGET_OBJECTS:layer>, as quorlex is of its
# layers) are built again from that library's sources, with that library's settings.
#
# The sources are read when this is called, so call it after every target_sources() on
# `from` and its object libraries; the other properties are taken at generation time.
function(quorlex_library_copy name from)
  set(resolved)
  set(compiled ${from})
  get_target_property(sources ${from} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
      list(APPEND compiled ${CMAKE_MATCH_1})
      get_target_property(part_sources ${CMAKE_MATCH_1} SOURCES)
      get_target_property(part_dir ${CMAKE_MATCH_1} SOURCE_DIR)
      foreach(part_source IN LISTS part_sources)
        cmake_path(ABSOLUTE_PATH part_source BASE_DIRECTORY ${part_dir})
        list(APPEND resolved ${part_source})
      endforeach()
    elseif(IS_ABSOLUTE "${source}" OR source MATCHES "^\\$<")
      list(APPEND resolved "${source}")
    else()
      # A relative path is relative to the folder that made `from`, not to this one.
      get_target_property(from_dir ${from} SOURCE_DIR)
      list(APPEND resolved "${from_dir}/${source}")
    endif()
  endforeach()
  add_library(${name} STATIC ${resolved})
  target_include_directories(${name}
    INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name}
    INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_COMPILE_DEFINITIONS>)
  foreach(target IN LISTS compiled)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
    target_link_libraries(${name} PUBLIC $<TARGET_PROPERTY:${target},LINK_LIBRARIES>)
  endforeach()
endfunction()
