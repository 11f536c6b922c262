# Install rules: the library, its public headers, a relocatable CMake package and a
# pkg-config file. Paths are relative to the prefix, so a tree installed with
# `cmake --install build --prefix P` keeps working when moved.
include(CMakePackageConfigHelpers)

install(TARGETS quorlex EXPORT quorlex-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES core/wordvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlex/core)
install(FILES ${QUORLEX_PUBLIC_RUNTIME_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlex/runtime)

set(quorlex_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quorlex)
install(EXPORT quorlex-targets NAMESPACE quorlex:: DESTINATION ${quorlex_cmake_dir})
configure_package_config_file(cmake/quorlex-config.cmake.in
  ${PROJECT_BINARY_DIR}/quorlex-config.cmake INSTALL_DESTINATION ${quorlex_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorlex-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorlex-config.cmake ${PROJECT_BINARY_DIR}/quorlex-config-version.cmake
  DESTINATION ${quorlex_cmake_dir})

configure_file(cmake/quorlex.pc.in ${PROJECT_BINARY_DIR}/quorlex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorlex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
