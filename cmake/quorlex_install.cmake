# Install rules: the library, its public headers, a relocatable CMake package and a
# pkg-config file. Paths are relative to the prefix, so a tree installed with
# `cmake --install build --prefix P` keeps working when moved.
include(CMakePackageConfigHelpers)

# Every installed reference is made relative to the prefix, which an absolute folder
# would defeat.
foreach(dir LIBDIR INCLUDEDIR DOCDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} is ${CMAKE_INSTALL_${dir}}: quorlex installs "
      "a tree that can be moved, so its folders must be relative to the prefix")
  endif()
endforeach()

# Users write <quorlex/core/wordvane.h>; the header itself includes "runtime/string.h",
# found through include/quorlex.
target_include_directories(quorlex PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS quorlex EXPORT quorlex-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES core/wordvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlex/core)
install(FILES ${QUORLEX_PUBLIC_RUNTIME_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlex/runtime)
install(FILES ${QUORLEX_PUBLIC_SERVICE_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlex/service)

set(quorlex_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quorlex)
install(EXPORT quorlex-targets NAMESPACE quorlex:: DESTINATION ${quorlex_cmake_dir})
configure_package_config_file(cmake/quorlex-config.cmake.in
  ${PROJECT_BINARY_DIR}/quorlex-config.cmake INSTALL_DESTINATION ${quorlex_cmake_dir}
  PATH_VARS CMAKE_INSTALL_DOCDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorlex-config-version.cmake
  VERSION ${QUORLEX_FULL_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorlex-config.cmake ${PROJECT_BINARY_DIR}/quorlex-config-version.cmake
  DESTINATION ${quorlex_cmake_dir})

# pkg-config finds the prefix from the folder of quorlex.pc, as many levels up as the
# library folder is deep ("lib", or "lib/x86_64-linux-gnu" under /usr on Debian).
file(RELATIVE_PATH quorlex_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" quorlex_pc_to_prefix "${quorlex_pc_to_prefix}")
# A static quorlex needs Hunspell in every link; a shared one only in its own.
if(BUILD_SHARED_LIBS)
  set(quorlex_pc_requires Requires.private)
else()
  set(quorlex_pc_requires Requires)
endif()
configure_file(cmake/quorlex.pc.in ${PROJECT_BINARY_DIR}/quorlex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorlex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The same for the build tree: <quorlex/...> is found through BUILD/include/quorlex, a link
# to the sources, as it is through include/quorlex in a prefix.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/include)
file(CREATE_LINK ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/include/quorlex SYMBOLIC)
configure_file(cmake/quorlex-uninstalled.pc.in ${PROJECT_BINARY_DIR}/quorlex-uninstalled.pc.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/quorlex-uninstalled.pc
  INPUT ${PROJECT_BINARY_DIR}/quorlex-uninstalled.pc.in)
