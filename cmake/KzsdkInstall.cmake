# Installs the public headers, every library and the kzsdk CMake package.
include(CMakePackageConfigHelpers)

get_property(kz_libraries GLOBAL PROPERTY KZSDK_LIBRARIES)
if(NOT kz_libraries)
  return()
endif()
install(TARGETS ${kz_libraries}
  EXPORT kzsdkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kzsdk
  FILES_MATCHING PATTERN "*.h")

set(kz_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kzsdk)
install(EXPORT kzsdkTargets NAMESPACE kzsdk:: DESTINATION ${kz_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kzsdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kzsdkConfig.cmake
  INSTALL_DESTINATION ${kz_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kzsdkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/kzsdkConfig.cmake
  ${PROJECT_BINARY_DIR}/kzsdkConfigVersion.cmake
  DESTINATION ${kz_cmake_dir})
