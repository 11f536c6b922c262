# quorlex_library_copy(name from): a static library built from the sources of the
# library target `from`, with its include directories, definitions, options and links,
# so that a test can link a differently configured build of the same code.
#
# The sources are read when this is called, so call it after every target_sources() on
# `from`; the other properties are taken at generation time.
function(quorlex_library_copy name from)
  get_target_property(sources ${from} SOURCES)
  get_target_property(from_dir ${from} SOURCE_DIR)
  set(resolved)
  foreach(source IN LISTS sources)
    # A relative path is relative to the folder that made `from`, not to this one.
    if(IS_ABSOLUTE "${source}" OR source MATCHES "^\\$<")
      list(APPEND resolved "${source}")
    else()
      list(APPEND resolved "${from_dir}/${source}")
    endif()
  endforeach()
  add_library(${name} STATIC ${resolved})
  target_include_directories(${name}
    PRIVATE $<TARGET_PROPERTY:${from},INCLUDE_DIRECTORIES>
    INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name}
    PRIVATE $<TARGET_PROPERTY:${from},COMPILE_DEFINITIONS>
    INTERFACE $<TARGET_PROPERTY:${from},INTERFACE_COMPILE_DEFINITIONS>)
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${from},COMPILE_OPTIONS>)
  target_link_libraries(${name} PUBLIC $<TARGET_PROPERTY:${from},LINK_LIBRARIES>)
endfunction()
